// qvtool compile: any XML text either is refused or gives a binary form the
// engine's binary reader accepts whole; a complex animation read from it
// writes out again to bytes that read and write back unchanged.
#include "tools/qvtool/qvtool_compile.h"
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerialIO.h"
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
    if (!reader.ReadTaggedString(kind)) std::abort();
    if (kind == "rnd") {
        qV_PartSysImpl_Rnd system(nullptr, false);
        if (!system.LoadBinary(reader)) std::abort();
        return 0;
    }
    if (kind != "complex") std::abort();
    qV_ComplexAnimRes res;
    if (!res.LoadBinary(reader)) std::abort();
    // Written again, what was read reads back and writes the same bytes.
    std::vector<uint8_t> again, third;
    if (!qV_WriteResource("complex", res, again)) std::abort();
    qV_ByteBuffer againBuffer(again);
    qV_ByteReader againReader(againBuffer);
    qV_ComplexAnimRes reread;
    if (!againReader.ReadTaggedString(kind) || !reread.LoadBinary(againReader)) std::abort();
    if (!qV_WriteResource("complex", reread, third) || third != again) std::abort();
    return 0;
}
