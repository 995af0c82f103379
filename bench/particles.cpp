// The emitter engine's frame: simulating and batching about 10,000 live
// particles of one emitter (every particle property on a curve), without a
// device.
#include "bench/BenchFountain.h"
#include "bench/BenchScene.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>

namespace {

void BM_ParticleFrame(benchmark::State& state) {
    tinyxml2::XMLDocument document;
    document.Parse(BenchFountainXml().c_str());
    qV_PartSysImpl_Rnd system;
    system.LoadXml(*document.RootElement());
    system.emitters[0]->texture = std::make_shared<PlainTexture>();
    for (int i = 0; i < 150; ++i)
        system.Update(1.0f / 60);
    CountingRender render;
    qV_DrawParams params;
    for (auto _ : state) {
        system.Update(1.0f / 60);
        render.BeginDraw();
        system.Render(render, params);
        render.EndDraw();
    }
    state.counters["particles"] = static_cast<double>(system.GetParticleCount());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

// The simulation alone (emission, ageing, every particle curve), per frame
// of about 10,000 live particles: no quads, no renderer.
void BM_ParticleSimulation(benchmark::State& state) {
    tinyxml2::XMLDocument document;
    document.Parse(BenchFountainXml().c_str());
    qV_PartSysImpl_Rnd system;
    system.LoadXml(*document.RootElement());
    for (int i = 0; i < 150; ++i)
        system.Update(1.0f / 60);
    for (auto _ : state)
        system.Update(1.0f / 60);
    const double particles = system.GetParticleCount();
    state.counters["particles"] = particles;
    // Time per 10,000 live particles, whatever the count settles at.
    state.counters["per_10k"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * particles / 10000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleSimulation)->Unit(benchmark::kMillisecond);

// One curve evaluation over a number of keys: by search (what particles
// use) and by the scan it replaced. The hostile case is many keys at one
// time, which the scan walked for every particle and curve.
SParam CrowdedCurve(int64_t keys) {
    SParam curve;
    for (int64_t i = 0; i < keys; ++i) {
        auto point = std::make_unique<SPoint>();
        point->t = i + 1 < keys ? 0.0f : 1.0f;
        point->v = static_cast<float>(i % 7);
        curve.points.push_back(std::move(point));
    }
    curve.UpdateConstant();
    return curve;
}

template <float (*Evaluation)(const SParam&, float)> void BM_CurveEvaluation(benchmark::State& state) {
    const SParam curve = CrowdedCurve(state.range(0));
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Evaluation(curve, t));
        t = t < 0.9f ? t + 0.01f : 0.0f;
    }
}
BENCHMARK_TEMPLATE(BM_CurveEvaluation, Evaluate)->Arg(2)->Arg(8)->Arg(50000);
BENCHMARK_TEMPLATE(BM_CurveEvaluation, EvaluateByScan)->Arg(2)->Arg(8)->Arg(50000);

} // namespace
