// Particle systems in XML: parsing, reading, then exercising what was read.
// Emitter systems ("rnd") get every curve evaluated and every emitter copied
// and linked; legacy systems ("xal") are warmed up, run, drawn and stopped.
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "fuzz/FuzzPartSys.h"
#include "fuzz/FuzzQuiet.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return 0;
    const char* type = root->Attribute("type");
    if (type && std::strcmp(type, "xal") == 0) {
        ExerciseLegacyPartSys(*root);
        return 0;
    }
    qV_PartSysImpl_Rnd system;
    system.LoadXml(*root);
    ExercisePartSys(system);
    return 0;
}
