// Emitter particle systems in the binary form: the kind, the engine's own
// reading, then every curve evaluated and every emitter copied and linked.
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "fuzz/FuzzPartSys.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    qV_ByteBuffer buffer(std::vector<uint8_t>(data, data + size));
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind) || kind != "rnd") return 0;
    qV_PartSysImpl_Rnd system;
    if (!system.LoadBinary(reader)) return 0;
    ExercisePartSys(system);
    return 0;
}
