// Legacy ("xal") particle systems in XML on their own: every input is read
// as a legacy system, whatever its root says, so the fuzzer spends its time
// in the legacy reader and simulation rather than finding the type first.
#include "fuzz/FuzzPartSys.h"
#include "fuzz/FuzzQuiet.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
    if (const tinyxml2::XMLElement* root = doc.RootElement()) ExerciseLegacyPartSys(*root);
    return 0;
}
