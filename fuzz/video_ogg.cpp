// Feeds arbitrary bytes as an Ogg Theora video, and as its ".oggalpha"
// companion, the way video objects open them: headers, frames decoded and
// converted, frames skipped, seeks back to the start and into the middle.
#include "engine/fs/qV_InStream.h"
#include "engine/media/video/qV_VideoImpl_Ogg.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Frames looked at per pass: a tiny file may claim any number of them.
constexpr int kMaxFrames = 64;
// Pictures larger than this are decoded but not converted, so one input
// stays quick.
constexpr long kMaxConvertedPixels = 512 * 512;

int Play(qV_VideoImpl_Ogg& decoder, std::vector<uint8_t>& pixels) {
    const long area = static_cast<long>(decoder.GetWidth()) * decoder.GetHeight();
    int frames = 0;
    for (; frames < kMaxFrames; ++frames) {
        const bool ok = frames % 3 == 1 ? decoder.SkipFrame() : decoder.DecodeFrame();
        if (!ok) break;
        if (frames % 3 != 1 && area <= kMaxConvertedPixels) {
            pixels.resize(static_cast<size_t>(area) * 4);
            decoder.GetFrameRGBA(pixels.data());
        }
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> pixels;
    qV_VideoImpl_Ogg decoder("fuzz");
    // The input is both the video and its alpha: same size, same frames.
    if (!decoder.OpenStreams(std::make_shared<qV_InMemoryStream>(bytes), "fuzz.ogg", nullptr,
                             std::make_shared<qV_InMemoryStream>(bytes), "fuzz.oggalpha"))
        return 0;
    const int frames = Play(decoder, pixels);
    decoder.Seek(0);
    Play(decoder, pixels);
    decoder.Seek(frames / 2);
    Play(decoder, pixels);
    return 0;
}
