// PNG and JPEG decoding of arbitrary bytes (CPU side only). The first byte
// picks the decoder so one corpus exercises both.
#include "engine/core/Log.h"
#include "engine/render/qV_ImageHelper.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    if (size < 1) return 0;
    SImageFile image;
    image.path = "fuzz";
    const bool ok = (data[0] & 1) ? qV_ImageHelper::DecodeJPEG(data + 1, size - 1, image)
                                  : qV_ImageHelper::DecodePNG(data + 1, size - 1, image);
    if (ok && image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
    return 0;
}
