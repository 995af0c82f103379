// The emitter engine's frame through the GL renderer at 1280x720, headless
// (Mesa llvmpipe): about 10,000 live 8-px additive particles moving,
// turning, scaling and fading, simulated, batched, drawn and flushed every
// frame. Once with the fountain in the upper middle of the screen (every
// particle on screen) and once on its left edge (four in ten off screen). Process time per frame counts the
// driver's rasteriser threads too.

#include "bench/BenchFountain.h"
#include "bench/BenchGlWindow.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"

#include <tinyxml2.h>

#include <cstdint>
#include <vector>

namespace {

// A soft 8 x 8 dot.
std::vector<uint8_t> Dot() {
    std::vector<uint8_t> px(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int d = (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7);
            const auto a = static_cast<uint8_t>(d >= 64 ? 0 : 255 - d * 4);
            uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    return px;
}

void ParticleFrames(benchmark::State& state, float x, float y) {
    WithBenchWindow(state, [&](qV_Render& render) {
        std::shared_ptr<qV_GeneratedTexture> dot = qV_CreateGlGeneratedTexture();
        const std::vector<uint8_t> pixels = Dot();
        if (!dot->CreateFromPixels(pixels.data(), 8, 8)) {
            state.SkipWithError("no texture");
            return;
        }
        tinyxml2::XMLDocument document;
        document.Parse(BenchFountainXml(R"(blendmode="2")").c_str());
        qV_PartSysImpl_Rnd system;
        system.LoadXml(*document.RootElement());
        system.emitters[0]->texture = dot;
        for (int i = 0; i < 150; ++i)
            system.Update(1.0f / 60);
        qV_DrawParams params;
        params.matrix = qV_Matrix::Translation(x, y);
        for (auto _ : state) {
            system.Update(1.0f / 60);
            render.ForceRedraw();
            render.BeginFrame();
            render.BeginDraw();
            system.Render(render, params);
            render.EndDraw();
            render.EndFrame();
        }
        state.counters["particles"] = static_cast<double>(system.GetParticleCount());
        size_t inside = 0;
        for (const SEmitter* emitter : system.ActiveEmitters())
            for (const qV_Particle& p : emitter->run.particles)
                inside +=
                    p.x + x > -8 && p.x + x < kBenchWidth + 8 && p.y + y > -8 && p.y + y < kBenchHeight + 8;
        state.counters["on_screen"] = static_cast<double>(inside);
    });
}

void BM_ParticlesOnScreen(benchmark::State& state) {
    ParticleFrames(state, kBenchWidth / 2.0f, kBenchHeight * 0.3f);
}
void BM_ParticlesHalfOffScreen(benchmark::State& state) {
    ParticleFrames(state, 0, kBenchHeight * 0.3f);
}

} // namespace

BENCHMARK(BM_ParticlesOnScreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ParticlesHalfOffScreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
