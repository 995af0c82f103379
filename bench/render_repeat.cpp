// Frame cost of the GL renderer for 10,000 small sprites at 1280x720,
// headless (Mesa llvmpipe): a frame that repeats the presented one (recorded,
// compared, nothing drawn), and a frame in which one sprite moved (recorded,
// compared up to the change, then drawn whole). Process time per frame
// counts the driver's rasteriser threads too.

#include "bench/BenchGlWindow.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"

#include <vector>

namespace {

constexpr int kSprites = 10000;

// Draws 10,000 2 x 2 sprites in a grid, the first at (firstX, 0).
void DrawSprites(qV_Render& render, const std::shared_ptr<qV_GeneratedTexture>& dot,
                 std::vector<qV_DrawParams>& sprites, float firstX) {
    sprites[0].matrix = qV_Matrix::Translation(firstX, 1);
    render.BeginFrame();
    render.BeginDraw();
    for (const qV_DrawParams& p : sprites)
        render.DrawTexture(dot, p);
    render.EndDraw();
    render.EndFrame();
}

void RunFrames(benchmark::State& state, bool moving) {
    WithBenchWindow(state, [&](qV_Render& render) {
        std::shared_ptr<qV_GeneratedTexture> dot = qV_CreateGlGeneratedTexture();
        const float white[3] = {1, 1, 1};
        if (!dot->Create(2, 2, white)) {
            state.SkipWithError("no texture");
            return;
        }
        std::vector<qV_DrawParams> sprites(kSprites);
        for (int i = 0; i < kSprites; ++i)
            sprites[i].matrix = qV_Matrix::Translation(float(i % 125) * 10 + 5, float(i / 125) * 9 + 5);
        DrawSprites(render, dot, sprites, 1);
        int frame = 0, drawn = 0;
        for (auto _ : state) {
            ++frame;
            DrawSprites(render, dot, sprites, moving ? float(frame % 100) : 1);
            if (!render.FrameUnchanged()) ++drawn;
        }
        state.counters["drawn/frame"] = benchmark::Counter(double(drawn) / double(state.iterations()));
    });
}

void BM_Repeated10kSprites(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_OneOf10kSpritesMoving(benchmark::State& state) {
    RunFrames(state, true);
}

} // namespace

BENCHMARK(BM_Repeated10kSprites)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_OneOf10kSpritesMoving)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
