// Start-up to the first presented frame of the demo, headless: engine core,
// window and GL context, content, the first loop pass that draws. Teardown
// is outside the timed part.

#include "app/qG_Application.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Process.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void BM_StartToFirstFrame(benchmark::State& state) {
    SelectHeadlessDrivers();
    const fs::path previous = fs::current_path();
    fs::current_path(QV_BINARY_DIR "/demo/evening/stage");
    for (auto _ : state) {
        StartVideo();
        if (!CreateEngineCore()) {
            state.SkipWithError("no engine core");
            break;
        }
        Quovix_Impl& engine = *EngineFacade();
        {
            qG_Application app(engine);
            app.SetDisplaySize(1280, 720);
            engine.Init(&app);
            while (engine.RunLoopPass() != qV_LoopStep::Frame) {
            }
            state.PauseTiming();
            engine.Shutdown();
            engine.DetachApplication(&app);
        }
        DestroyEngineCore();
        StopVideo();
        state.ResumeTiming();
    }
    fs::current_path(previous);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
