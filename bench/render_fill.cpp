// Fill cost of the GL renderer at 1280x720, headless (Mesa llvmpipe): one
// opaque 640x360 picture magnified over the whole screen, as the demo's sky.
// Drawn plain (opaque white vertices), tinted (blending still off) and
// translucent (blended). Every frame is drawn (no repeat skipping); process
// time per frame counts the driver's rasteriser threads too.

#include "bench/BenchGlWindow.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kPictureWidth = kBenchWidth / 2, kPictureHeight = kBenchHeight / 2;

// An opaque picture with detail in every texel, so filtering does real work.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> px(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kPictureWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x ^ y);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x);
            p[3] = 255;
        }
    return px;
}

void FillFrames(benchmark::State& state, float tint, float alpha) {
    WithBenchWindow(state, [&](qV_Render& render) {
        std::shared_ptr<qV_GeneratedTexture> picture = qV_CreateGlGeneratedTexture();
        const std::vector<uint8_t> pixels = Picture();
        if (!picture->CreateFromPixels(pixels.data(), kPictureWidth, kPictureHeight)) {
            state.SkipWithError("no texture");
            return;
        }
        qV_DrawParams fill;
        fill.color_r = tint;
        fill.alpha = alpha;
        fill.matrix =
            qV_Matrix::Scale(2, 2) * qV_Matrix::Translation(kBenchWidth / 2.0f, kBenchHeight / 2.0f);
        for (auto _ : state) {
            render.ForceRedraw();
            render.BeginFrame();
            render.BeginDraw();
            render.DrawTexture(picture, fill);
            render.EndDraw();
            render.EndFrame();
        }
    });
}

void BM_FullScreenPlain(benchmark::State& state) {
    FillFrames(state, 1, 1);
}
void BM_FullScreenTinted(benchmark::State& state) {
    FillFrames(state, 0.9f, 1);
}
void BM_FullScreenTranslucent(benchmark::State& state) {
    FillFrames(state, 1, 0.5f);
}

} // namespace

BENCHMARK(BM_FullScreenPlain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScreenTinted)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScreenTranslucent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
