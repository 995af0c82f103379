// Builds a configuration from the fuzzer's JSON (placeholder expansion) and
// walks paths taken from the same bytes.
#include "engine/data/qV_Config.h"
#include "engine/data/qV_JsonParser.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qV_Config config(std::shared_ptr<qV_Data>(qV_JsonParser().Parse(text)));
    // Every line of the input doubles as a path.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string path(text.substr(start, end - start));
        (void)config.GetString(path, "default");
        (void)config.SetValue(path, qV_DataInt(1));
        start = end + 1;
    }
    return 0;
}
