// Per-frame cost of the engine's own bookkeeping: one loop pass (pacing,
// frame-rate measurement, the process walk) and one input dispatch, with a
// typical handful of listeners and no scene behind them.

#include "platform/sdl/Quovix_Impl.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CountingListener : public qV_ProcessListener, public qV_InputListener {
  public:
    void OnProcess(const qV_FrameTime& frameTime) override { sum += frameTime.dt; }
    bool OnPreInput(const qV_InputEvent& event) override { return event.type >= 0; }
    float sum = 0.0f;
};

constexpr int kListeners = 8;

void BM_LoopPassFrame(benchmark::State& state) {
    double clockMs = 1000.0;
    Quovix_Impl engine([&clockMs] { return clockMs; });
    std::vector<CountingListener> listeners(kListeners);
    for (CountingListener& l : listeners)
        engine.AddProcessListener(&l);
    for (auto _ : state) {
        clockMs += 1000.0 / 60.0;
        benchmark::DoNotOptimize(engine.RunLoopPass());
    }
    for (CountingListener& l : listeners)
        engine.RemoveProcessListener(&l);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopPassFrame);

void BM_InputDispatch(benchmark::State& state) {
    Quovix_Impl engine([] { return 0.0; });
    std::vector<CountingListener> listeners(kListeners);
    for (CountingListener& l : listeners)
        engine.AddInputListener(&l);
    qV_InputEvent event;
    event.type = qV_InputType::PointerMove;
    event.code = qV_PointerCode;
    for (auto _ : state) {
        event.x += 1.0f;
        engine.OnInput(event);
    }
    for (CountingListener& l : listeners)
        engine.RemoveInputListener(&l);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InputDispatch);

} // namespace
