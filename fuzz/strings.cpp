// Loads the fuzzer's bytes as a string file and expands every stored text,
// with arguments that refer to stored ids and percent signs.
#include "engine/data/qV_StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qV_StringTable table;
    if (!table.LoadFromMemory("fuzz", reinterpret_cast<const char*>(data), size)) return 0;
    const std::string firstId = table.Texts().empty() ? std::string("x") : table.Texts().begin()->first;
    for (const auto& [id, text] : table.Texts())
        (void)table.Get(id, "%" + firstId + "%", "%%", "%", "%1", text, "", "9", "%" + id + "%", id);
    return 0;
}
