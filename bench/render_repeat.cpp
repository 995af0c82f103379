// Frame cost of the GL renderer for 10,000 small sprites at 1280x720,
// headless (Mesa llvmpipe): a frame that repeats the presented one (recorded,
// compared, nothing drawn), and a frame in which one sprite moved (recorded,
// compared up to the change, then drawn whole). Process time per frame
// counts the driver's rasteriser threads too.

#include "engine/core/Quovix.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Process.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kWidth = 1280, kHeight = 720;

class BenchWindowApp : public qV_Application {
  public:
    void GetSettings(qV_DisplaySettings& settings) override {
        settings = qV_DisplaySettings{false, kWidth, kHeight, "Quovix bench"};
    }
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override {
        GetSettings(settings);
        settings.fullscreen = fullscreen;
    }
};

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
    SelectHeadlessDrivers();
    StartVideo();
    {
        Quovix_Impl engine;
        BenchWindowApp app;
        engine.Init(&app);
        qV_Render* render = engine.GetRender();
        std::shared_ptr<qV_GeneratedTexture> dot = qV_CreateGlGeneratedTexture();
        const float white[3] = {1, 1, 1};
        if (!render || !dot->Create(2, 2, white)) {
            state.SkipWithError("no renderer");
        } else {
            std::vector<qV_DrawParams> sprites(kSprites);
            for (int i = 0; i < kSprites; ++i)
                sprites[i].matrix = qV_Matrix::Translation(float(i % 125) * 10 + 5, float(i / 125) * 9 + 5);
            DrawSprites(*render, dot, sprites, 1);
            int frame = 0, drawn = 0;
            for (auto _ : state) {
                ++frame;
                DrawSprites(*render, dot, sprites, moving ? float(frame % 100) : 1);
                if (!render->FrameUnchanged()) ++drawn;
            }
            state.counters["drawn/frame"] = benchmark::Counter(double(drawn) / double(state.iterations()));
        }
        dot.reset();
        engine.Shutdown();
        engine.DetachApplication(&app);
    }
    StopVideo();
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
