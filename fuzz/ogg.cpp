// Feeds arbitrary bytes as an Ogg Vorbis sound through the engine's stream
// callbacks, the way sounds from the archive are decoded: open, decode to the
// end, seek back to the start and into the middle, decode again.
#include "engine/core/Log.h"
#include "engine/fs/qV_InStream.h"
#include "engine/media/openal/qV_OggDecoder.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Decodes at most this many bytes of PCM per pass, so a tiny file that
// claims hours of sound stays a quick input.
constexpr size_t kMaxPcmBytes = 4u << 20;

size_t DecodeSome(qV_OggDecoder& decoder, std::vector<char>& pcm) {
    size_t total = 0;
    while (total < kMaxPcmBytes) {
        const size_t got = decoder.Read(pcm.data(), pcm.size());
        if (got == 0) break;
        total += got;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    auto stream = std::make_shared<qV_InMemoryStream>(std::vector<uint8_t>(data, data + size));
    qV_OggDecoder decoder;
    if (!decoder.Open(stream, size)) return 0;
    std::vector<char> pcm(4096);
    const size_t decoded = DecodeSome(decoder, pcm);
    const int64_t frames = static_cast<int64_t>(decoded) / decoder.FrameBytes();
    if (decoder.SeekFrame(0)) DecodeSome(decoder, pcm);
    if (frames > 1 && decoder.SeekFrame(frames / 2)) DecodeSome(decoder, pcm);
    (void)decoder.TellFrame();
    return 0;
}
