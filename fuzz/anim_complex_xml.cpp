// Complex animation documents: parsing, then every function played.
#include "engine/core/Log.h"
#include "fuzz/FuzzComplexAnim.h"
#include "fuzz/FuzzQuiet.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    tinyxml2::XMLDocument doc;
    // Parse is given the length, so the input needs no terminating zero byte.
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
    auto res = std::make_shared<qV_ComplexAnimRes>();
    // A document LoadXml refuses ends the run before any playback.
    if (!res->LoadXml(doc)) return 0;
    ExerciseComplexAnim(res);
    return 0;
}
