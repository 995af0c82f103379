// The generic reader of the binary resource form over records with a field of
// every encoding; whatever it accepts must write out and read back again.
#include "engine/core/Log.h"
#include "engine/serial/qV_SerialIO.h"
#include "engine/serial/qV_SerializableResObject.h"
#include "fuzz/FuzzQuiet.h"
#include "tests/serial/SerialTestRecords.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    const std::vector<uint8_t> bytes(data, data + size);
    DSTestAll record;
    if (qV_ReadResource(bytes, "test", record, "fuzz")) {
        std::vector<uint8_t> written;
        DSTestAll again;
        if (qV_WriteResource("test", record, written) && !qV_ReadResource(written, "test", again, "fuzz"))
            __builtin_trap();
    }
    qV_SerializableResObjectGroup group;
    if (qV_ReadResource(bytes, "res", group, "fuzz")) (void)group.FindName(1);
    DSTestChain chain;
    (void)qV_ReadResource(bytes, "chain", chain, "fuzz");
    return 0;
}
