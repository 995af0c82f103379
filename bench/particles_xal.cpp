// A busy legacy particle system: four emitters firing 20 particles every
// frame with lives of two seconds (about 9,600 live particles), stepped at
// 60 frames per second and drawn into a renderer whose batches go nowhere.
#include "bench/BenchScene.h"

#include "engine/particles/qV_PartSysImpl_Xal.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>
#include <string>

namespace {

constexpr float kFrame = 1.0f / 60;

const char* kBusy = R"(<ps type="xal">
  <emit lifetime="120" delay="0" delay_init="0" born_count="20" born_count_delta="2" gflag="1" course="1"
        pos_x="512" pos_y="384" pos_x_delta="50" pos_y_delta="50" speed_x="3" speed_y="3" speed_x_delta="1"
        speed_y_delta="1" speed_xf="0.99" speed_yf="0.99" grav="0.1" gravf="1.01" grotate="0" grotate_delta="180"
        grotate_speed="1" grotate_speed_delta="1" grotatef="0.99" scale_mode="1" scale_x="1" scale_x_delta="0.3"
        scale_x_speed="0.01" scale_xf="0.99" rotate="0" rotate_delta="180" rotate_speed="3" rotatef="1"
        alpha="1" alpha_peak="20" color_r="255" color_g="200" color_g_speed="-1" color_b="100" blend="2"/>
</ps>)";

std::unique_ptr<qV_PartSysImpl_Xal> Busy(const std::shared_ptr<qV_Texture>& texture) {
    std::string text = kBusy;
    // Four copies of the emitter.
    const size_t start = text.find("<emit"), end = text.find("/>", start) + 2;
    const std::string emitter = text.substr(start, end - start) + "\n";
    text.insert(end, emitter + emitter + emitter);
    tinyxml2::XMLDocument document;
    document.Parse(text.c_str());
    auto system = std::make_unique<qV_PartSysImpl_Xal>();
    system->LoadXml(*document.RootElement());
    for (const auto& e : system->Emitters())
        e->texture = texture;
    // Two seconds: as many are born as die from here on.
    for (int i = 0; i < 150; ++i)
        system->Update(kFrame);
    return system;
}

void BM_XalUpdate(benchmark::State& state) {
    auto system = Busy(std::make_shared<PlainTexture>());
    for (auto _ : state)
        system->Update(kFrame);
    state.counters["particles"] = system->GetParticleCount();
    state.SetItemsProcessed(state.iterations() * system->GetParticleCount());
}
BENCHMARK(BM_XalUpdate);

void BM_XalDraw(benchmark::State& state) {
    auto system = Busy(std::make_shared<PlainTexture>());
    CountingRender render;
    render.Init(1024, 768);
    const qV_DrawParams params;
    for (auto _ : state) {
        render.BeginFrame();
        render.BeginDraw();
        system->Render(render, params);
        render.EndDraw();
        render.EndFrame();
    }
    state.counters["particles"] = system->GetParticleCount();
    state.SetItemsProcessed(state.iterations() * system->GetParticleCount());
}
BENCHMARK(BM_XalDraw);

} // namespace
