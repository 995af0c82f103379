// Feeds arbitrary bytes to the JSON reader, then walks what it built: every
// value is cloned and every leaf converted to text, as the configuration and
// script code do with documents they did not write.
#include "engine/core/Log.h"
#include "engine/data/qV_JsonParser.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

size_t Walk(const qV_Data& value) {
    size_t bytes = 0;
    if (const qV_DataArray* array = value.AsArray()) {
        for (uint32_t i = 0; i < array->Size(); ++i)
            if (const qV_Data* element = array->GetAt(i)) bytes += Walk(*element);
    } else if (const qV_DataTable* table = value.AsTable()) {
        for (const auto& [key, element] : *table)
            if (element) bytes += key.size() + Walk(*element);
    } else {
        bytes += value.GetString().size();
        bytes += static_cast<size_t>(value.GetInt() & 1) + static_cast<size_t>(value.GetBool());
        bytes += value.GetFloat() == value.GetDouble() ? 1 : 0;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qV_DataPtr root = qV_JsonParser().Parse(text);
    if (!root) return 0;
    const qV_DataPtr copy = root->Clone();
    root.reset();
    Walk(*copy);
    return 0;
}
