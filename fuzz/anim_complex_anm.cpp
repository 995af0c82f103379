// Complex animations in the binary form (".anm"): the kind, the records with
// their embedded particle systems, then every function played.
#include "engine/core/Log.h"
#include "engine/serial/qV_ByteReader.h"
#include "fuzz/FuzzComplexAnim.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    qV_ByteBuffer buffer(std::vector<uint8_t>(data, data + size));
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind) || kind != "complex") return 0;
    auto res = std::make_shared<qV_ComplexAnimRes>();
    if (!res->LoadBinary(reader)) return 0;
    ExerciseComplexAnim(res);
    return 0;
}
