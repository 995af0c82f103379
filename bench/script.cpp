// Script host throughput: native calls made from scripts through the call
// adapter, and bus messages delivered to script listeners.

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/core/qV_Engine.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <benchmark/benchmark.h>

namespace {

int64_t g_sum = 0;

void Probe(const qV_DataArray& args, void*, qV_DataArray& results) {
    const qV_Data* t = args.GetAt(0);
    const qV_Data* x = t ? t->Get("x") : nullptr;
    g_sum += x ? x->GetInt() : 0;
    results.PushInt(1);
}

// The bus and the script host, as the engine core makes them.
struct Host {
    qV_EngineServicesScope services{Service_Messages | Service_Scripts};
    qV_Mediator* mediator = qV_Engine().mediator;
    qV_ScriptHub* hub = qV_Engine().scriptHub;
};

// One iteration: 1000 calls of a native function, each with a small table.
void BM_NativeCallsFromScript(benchmark::State& state) {
    Host host;
    if (!host.services.Ok()) {
        state.SkipWithError("no script host");
        return;
    }
    host.hub->RegisterFunction("Probe", Probe);
    qV_DataPtr run = host.hub->Evaluate(
        "return function(n) for i = 1, n do Probe({x = i, y = 2, name = 'probe'}) end end");
    qV_DataArray args;
    args.PushInt(1000);
    if (!run || run->GetKind() != Data_ScriptFunction) {
        state.SkipWithError("the probe function did not compile");
        return;
    }
    for (auto _ : state)
        host.hub->CallFunction(static_cast<qV_DataScriptFunction&>(*run), &args);
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_NativeCallsFromScript);

// One iteration: one message with a small table to 10 script listeners.
void BM_MessagesToScriptListeners(benchmark::State& state) {
    Host host;
    if (!host.services.Ok()) {
        state.SkipWithError("no script host");
        return;
    }
    host.hub->RunString(R"(
        count = 0
        for i = 1, 10 do
            local own = i
            qv.msg.Subscribe("Bench_Tick", function(name, p) count = count + p.step + own * 0 end)
        end)");
    qV_MessageId* id = host.mediator->GetMessageId("Bench_Tick");
    qV_DataTable params;
    params.SetInt("step", 1);
    params.SetString("source", "bench");
    for (auto _ : state)
        host.mediator->Send(id, &params);
    state.SetItemsProcessed(state.iterations() * 10);
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessagesToScriptListeners);

} // namespace
