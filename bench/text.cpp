// Texts per frame: 100 different texts laid out and rasterised (the CPU work
// of a rebuild; the device upload is left out), composed from the font's
// glyph cache (argument 1) or glyph by glyph with FreeType (0), and 1,000
// texts whose textures are already made drawn through the batching renderer.
#include "engine/render/qV_Render.h"
#include "engine/text/qV_Font.h"
#include "engine/text/qV_Text.h"
#include "engine/text/qV_TextStyle.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

std::shared_ptr<qV_Font> LoadFont() {
    auto font = std::make_shared<qV_Font>();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return font->AddFace(0, std::move(bytes)) ? font : nullptr;
}

void TextsRebuiltPerFrame(benchmark::State& state) {
    auto font = LoadFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    font->SetGlyphCache(state.range(0) != 0);
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back("Score " + std::to_string(i * 7919) + ": the quick brown fox, round " +
                        std::to_string(i));
    qV_TextStyle style;
    style.display_outline = true;
    qV_TextImage image;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            (void)font->RenderImage(t, 300, style, false, false, image);
            benchmark::DoNotOptimize(image.pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(TextsRebuiltPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A texture that is never uploaded: the renderer only compares identities.
class TextureStandIn : public qV_Texture {
  public:
    TextureStandIn() { width = texWidth = 180, height = texHeight = 30; }
    bool Load(const std::string&) override { return true; }
    qV_DeviceTexture* GetDeviceTexture(int) const override {
        return reinterpret_cast<qV_DeviceTexture*>(const_cast<TextureStandIn*>(this));
    }
};

class CountingRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}

  protected:
    void DrawBatch() override {}
};

void CachedTextsDrawnPerFrame(benchmark::State& state) {
    CountingRender render;
    render.Init(1024, 768);
    // Labels share a handful of cached textures, as identical labels do.
    std::vector<std::shared_ptr<qV_Texture>> textures;
    for (int i = 0; i < 10; ++i)
        textures.push_back(std::make_shared<TextureStandIn>());
    std::vector<std::unique_ptr<qV_Text>> texts;
    std::vector<qV_DrawParams> params(1000);
    for (int i = 0; i < 1000; ++i) {
        auto t = std::make_unique<qV_Text>();
        t->texture = textures[static_cast<size_t>(i % 10)];
        t->style.align = i % 3;
        params[static_cast<size_t>(i)].matrix = qV_Matrix::Translation(float(i % 1000), float(i % 700));
        texts.push_back(std::move(t));
    }
    for (auto _ : state) {
        render.BeginFrame();
        render.BeginDraw();
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i]->DrawSelf(render, params[i]);
        render.EndDraw();
        render.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(CachedTextsDrawnPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
