// CPU cost of the batching renderer: 10,000 atlas sprites per frame through
// DrawTexture, with one blend mode and with alternating blend modes. The
// device side is left out (a renderer whose batches go nowhere), so the
// figures are the engine's own work per sprite.
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_Render.h"

#include <benchmark/benchmark.h>

namespace {

// A page that is never uploaded: its identity is all batching compares.
class PageStandIn : public qV_Texture {
  public:
    PageStandIn() { width = height = texWidth = texHeight = 1024; }
    bool Load(const std::string&) override { return true; }
    qV_DeviceTexture* GetDeviceTexture(int) const override {
        return reinterpret_cast<qV_DeviceTexture*>(const_cast<PageStandIn*>(this));
    }
};

class CountingRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
    size_t batches = 0;

  protected:
    void DrawBatch() override { ++batches; }
};

constexpr int kSprites = 10000;

std::shared_ptr<qV_Texture> MakeAtlas() {
    auto atlas = std::make_shared<qV_FrameTexture>();
    auto page = std::make_shared<PageStandIn>();
    for (int i = 0; i < 64; ++i)
        atlas->frames.push_back({float(i % 8) * 128, float(i / 8) * 128, 128, 128, 64, 64, page});
    return atlas;
}

void RunFrames(benchmark::State& state, bool alternateBlend) {
    CountingRender render;
    render.Init(1024, 768);
    auto atlas = MakeAtlas();
    std::vector<qV_DrawParams> sprites(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        sprites[i].frame = i % 64;
        sprites[i].blendmode = alternateBlend ? (i % 2) * 2 : 0;
        sprites[i].matrix = qV_Matrix::RotationZ(i * 0.01f) * qV_Matrix::Translation(i % 1024, i % 768);
    }
    for (auto _ : state) {
        render.BeginFrame();
        render.BeginDraw();
        for (const auto& p : sprites)
            render.DrawTexture(atlas, p);
        render.EndDraw();
        render.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["batches/frame"] = benchmark::Counter(double(render.batches) / double(state.iterations()));
}

void BM_AtlasSpritesOneBlend(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_AtlasSpritesAlternatingBlend(benchmark::State& state) {
    RunFrames(state, true);
}

} // namespace

BENCHMARK(BM_AtlasSpritesOneBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasSpritesAlternatingBlend)->Unit(benchmark::kMillisecond);
