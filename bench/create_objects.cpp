// Start-up of a large scene made by script calls: N sprites each created,
// set, attached and given three looping property animations from Lua, as
// bench/scenes/animated does (Create, Set, Attach, Animate x 3). Reported
// per object, for 10,000 and 100,000 objects: the same figure for both means
// the cost grows linearly. Deleting them is outside the timed part.

#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr const char* kMakeScene = R"lua(
function MakeScene(count)
    qv.obj.Create("bench_root", "obj")
    qv.obj.Attach("bench_root", "qv_origin")
    for n = 0, count - 1 do
        local name = "bench_" .. n
        qv.obj.Create(name, "spr")
        qv.obj.Set(name, { res = "assets/gfx/dot", pos_x = 8 + n % 100 * 9.6, pos_y = 6 + n // 100 * 7.2,
                           color_r = 0.5, color_g = 0.7, color_b = 1 })
        qv.obj.Attach(name, "bench_root")
        local period = 1 + 0.001 * (n % 500)
        qv.obj.Animate(name, "pos_xy", 1, 1, "", { 0, 0, 0, 0, period, 0, 40, 30, 2 * period, 0, 0, 0 })
        qv.obj.Animate(name, "ang", 1, 1, "", { 0, 0, 0, period, 0, 6.28 })
        qv.obj.Animate(name, "alp", 1, 0, "", { 0, 0, 1, period, 0, 0.2, 2 * period, 0, 1 })
    end
end
)lua";

void BM_CreateObjectsFromScript(benchmark::State& state) {
    qV_EngineServicesScope services(Service_Messages | Service_Types | Service_Scene | Service_Scripts);
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    if (!services.Ok() || !hub->RunString(kMakeScene)) {
        state.SkipWithError("no script host");
        return;
    }
    const std::string call = "MakeScene(" + std::to_string(state.range(0)) + ")";
    for (auto _ : state) {
        if (!hub->RunString(call)) {
            state.SkipWithError("the script failed");
            break;
        }
        state.PauseTiming();
        // A scene that made nothing (an unknown kind, say) would time only
        // the refusals.
        if (qV_Object::LiveCount() < static_cast<size_t>(state.range(0))) {
            state.SkipWithError("the objects were not made");
            break;
        }
        hub->RunString("qv.obj.Delete('bench_root')");
        qV_Engine().scene->GetStorage()->DeleteChildren();
        state.ResumeTiming();
    }
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateObjectsFromScript)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
