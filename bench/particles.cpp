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

} // namespace
