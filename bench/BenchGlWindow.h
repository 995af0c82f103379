#pragma once
// A headless 1280x720 engine window (Mesa llvmpipe through SDL's offscreen
// driver) for benchmarks of the GL renderer.

#include "engine/facade/Quovix.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Process.h"

#include <benchmark/benchmark.h>

constexpr int kBenchWidth = 1280, kBenchHeight = 720;

class BenchWindowApp : public qV_Application {
  public:
    void GetSettings(qV_DisplaySettings& settings) override {
        settings = qV_DisplaySettings{false, kBenchWidth, kBenchHeight, "Quovix bench"};
    }
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override {
        GetSettings(settings);
        settings.fullscreen = fullscreen;
    }
};

// Runs body(render) inside a started engine; skips the benchmark when the
// window or renderer cannot be made.
template <typename Body> void WithBenchWindow(benchmark::State& state, Body body) {
    SelectHeadlessDrivers();
    StartVideo();
    {
        Quovix_Impl engine;
        BenchWindowApp app;
        engine.Init(&app);
        if (qV_Render* render = engine.GetRender())
            body(*render);
        else
            state.SkipWithError("no renderer");
        engine.Shutdown();
        engine.DetachApplication(&app);
    }
    StopVideo();
}
