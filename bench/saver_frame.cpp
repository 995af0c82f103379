// Whole frames of the saver, headless: the demo's evening sky with 10,000
// falling petals (the demo module with a larger petal count), run through
// the engine's own loop pass: process, scripts, scene, draw and present.

#include "app/qG_Application.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/scene/qV_Registries.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Process.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSprites = 10000;

// A game folder holding the demo with its petal count raised.
fs::path MakeGameFolder() {
    const fs::path folder = fs::temp_directory_path() / ("quovix-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(QV_BINARY_DIR "/demo/evening/stage", folder, fs::copy_options::recursive);
    std::ofstream(folder / "assets/config.json")
        << R"({"Quovix": {"strings": ["assets/strings/strings"]}, "Demo": {"petals": )" << kSprites
        << R"(, "sparkles": 12, "lights": 14}})";
    return folder;
}

void BM_SaverFrame(benchmark::State& state) {
    SelectHeadlessDrivers();
    const fs::path folder = MakeGameFolder();
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    StartVideo();
    if (!CreateEngineCore()) {
        state.SkipWithError("no engine core");
        return;
    }
    Quovix_Impl& engine = *EngineFacade();
    {
        qG_Application app(engine);
        app.SetDisplaySize(1366, 768);
        engine.Init(&app);
        // Every pass is a frame: the benchmark, not the pacing, sets the rate.
        engine.SetFPS(1.0e6f);
        engine.SetFixedDT(1.0f / 60.0f);
        // The demo module starts on the first frame; without its petals the
        // benchmark would time an empty scene.
        while (engine.RunLoopPass() != qV_LoopStep::Frame) {
        }
        if (!FindObject("scr_petal_" + std::to_string(kSprites)))
            state.SkipWithError("the demo did not start");
        // One iteration is one frame: the time column is the average frame time.
        for (auto _ : state) {
            while (engine.RunLoopPass() != qV_LoopStep::Frame) {
            }
        }
        state.counters["sprites"] = kSprites;
        engine.Shutdown();
        engine.DetachApplication(&app);
    }
    DestroyEngineCore();
    StopVideo();
    fs::current_path(previous);
    fs::remove_all(folder);
}
BENCHMARK(BM_SaverFrame)->Unit(benchmark::kMillisecond)->Iterations(120);

} // namespace
