// qvtool compile: any XML text either is refused or gives a binary form the
// engine's binary reader accepts whole.
#include "tools/qvtool/qvtool_compile.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!qvtool::CompileXml(std::string(reinterpret_cast<const char*>(data), size), bytes, error)) {
        if (!bytes.empty() || error.empty()) std::abort();
        return 0;
    }
    qV_ByteBuffer buffer(std::move(bytes));
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind) || kind != "rnd") std::abort();
    qV_PartSysImpl_Rnd system(nullptr, false);
    if (!system.LoadBinary(reader)) std::abort();
    return 0;
}
