// Feeds arbitrary bytes as a ".zalpha" alpha file: the first two bytes give
// the picture size (1..64 a side), the rest is read record by record,
// alternately inflated and skipped, then once more from the start.
#include "engine/fs/qV_InStream.h"
#include "engine/media/video/qV_ZAlphaReader.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    if (size < 2) return 0;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    auto stream = std::make_shared<qV_InMemoryStream>(std::vector<uint8_t>(data + 2, data + size));
    qV_ZAlphaReader reader(stream, width, height, "fuzz.zalpha");
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * height);
    for (int pass = 0; pass < 2; ++pass) {
        for (int record = 0;; ++record)
            if (!(record % 2 ? reader.Skip() : reader.Read(alpha.data()))) break;
        if (!reader.Rewind()) break;
    }
    return 0;
}
