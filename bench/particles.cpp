// The emitter engine's frame: simulating and batching about 10,000 live
// particles of one emitter (every particle property on a curve), without a
// device.
#include "bench/BenchScene.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>

namespace {

const char* kFountain = R"(<ps type="rnd" ver="1.3"><emit playing="1" loop="1" lifetime="1">
    <delta speed="20" scale="0.2"/>
    <part_count delta="50"><p t="0" v="5000"/></part_count>
    <part_lifetime><p t="0" v="2"/></part_lifetime>
    <direction><p t="0" v="1.57"/></direction><spread><p t="0" v="1"/></spread>
    <particles>
      <speed_x><p t="0" v="200"/><p t="1" v="50" mb_v="80"/></speed_x>
      <speed_y><p t="0" v="200"/><p t="1" v="50" mb_v="80"/></speed_y>
      <gravity><p t="0" v="300"/></gravity>
      <scale_x><p t="0" v="0.5" mf_v="1"/><p t="1" v="1.5" mb_v="1"/></scale_x>
      <scale_y><p t="0" v="0.5" mf_v="1"/><p t="1" v="1.5" mb_v="1"/></scale_y>
      <rotate_speed><p t="0" v="3"/></rotate_speed>
      <alpha delta="0.2"><p t="0" v="1" mf_v="1"/><p t="1" v="0"/></alpha>
      <color_r><p t="0" v="1"/></color_r><color_g><p t="0" v="0.8"/></color_g><color_b><p t="0" v="0.3"/></color_b>
    </particles></emit></ps>)";

void BM_ParticleFrame(benchmark::State& state) {
    tinyxml2::XMLDocument document;
    document.Parse(kFountain);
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
