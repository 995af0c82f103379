// Video frames: the colour conversion of one picture, and a frame decoded
// and converted against one skipped (what a late frame loop saves).
#include "engine/fs/qV_InStream.h"
#include "engine/media/video/qV_VideoColour.h"
#include "engine/media/video/qV_VideoImpl_Ogg.h"

#include "qvvideo_theora.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Width comes from the argument and height is three quarters of it, so 320 gives 320 x 240 and
// 1024 gives 1024 x 768.
void BM_ConvertPicture420(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    // In 4:2:0 layout each chroma plane holds a quarter of the luma samples: at 320 x 240 that is
    // 76,800 luma bytes and 19,200 bytes per chroma plane.
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), cb(y.size() / 4), cr(y.size() / 4);
    // Luma runs from 16 to 235 and repeats, so the picture is not flat.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<uint8_t>(16 + i % 220);
    for (size_t i = 0; i < cb.size(); ++i)
        cb[i] = static_cast<uint8_t>(i % 256), cr[i] = static_cast<uint8_t>(255 - i % 256);
    qV_YCbCrPicture picture;
    picture.width = w;
    picture.height = h;
    picture.planes[0] = {w, h, w, y.data()};
    // The chroma planes are half as wide and half as high as the picture.
    picture.planes[1] = {w / 2, h / 2, w / 2, cb.data()};
    picture.planes[2] = {w / 2, h / 2, w / 2, cr.data()};
    // The output has four bytes per pixel.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) {
        qV_ConvertPicture(picture, nullptr, nullptr, out.data(), w);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels, so the rate reads as pixels converted per second.
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ConvertPicture420)->Arg(320)->Arg(1024);

// Frames of a 320 x 240 video, decoded with their picture (and converted)
// or skipped; the stream starts over when it runs out.
void FrameLoop(benchmark::State& state, bool picture) {
    QvVideoOptions options;
    options.width = 320;
    options.height = 240;
    options.frames = 50;
    // The 50-frame stream is encoded once, outside the timed loop, and decoded from memory.
    const std::vector<uint8_t> bytes = QvEncodeTheora(options);
    qV_VideoImpl_Ogg decoder("bench");
    if (!decoder.OpenStreams(std::make_shared<qV_InMemoryStream>(bytes), "bench.ogg", nullptr, nullptr, "")) {
        state.SkipWithError("could not open the video");
        return;
    }
    std::vector<uint8_t> pixels(320 * 240 * 4);
    for (auto _ : state) {
        // The same loop times both paths; only the picture flag chooses decoding or skipping.
        const bool ok = picture ? decoder.DecodeFrame() : decoder.SkipFrame();
        // A failed step, such as running past the 50th frame, rewinds to the start; that iteration
        // still counts, so the rewind's cost is in the average.
        if (!ok) {
            decoder.Seek(0);
            continue;
        }
        // Only decoded frames are converted to RGBA; skipped frames leave the buffer as it was.
        if (picture) decoder.GetFrameRGBA(pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
void BM_FrameDecodedAndConverted(benchmark::State& state) {
    FrameLoop(state, true);
}
void BM_FrameSkipped(benchmark::State& state) {
    FrameLoop(state, false);
}
BENCHMARK(BM_FrameDecodedAndConverted);
BENCHMARK(BM_FrameSkipped);

} // namespace
