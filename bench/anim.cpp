// Frame animations per frame: 1,000 "anim" objects playing a looping,
// cross-fading function, processed and drawn (CPU side: batching without a
// device).

#include "engine/anim/qV_AnimImpl_Frame.h"
#include "engine/anim/qV_Animation.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"

#include "bench/BenchScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Times one 60 Hz process step plus a full draw pass of 1,000 frame animations per iteration, into
// a renderer that submits nothing.
void BM_ProcessAndDraw1kFrameAnimations(benchmark::State& state) {
    qV_EngineServicesScope services(Service_Messages | Service_Scene | Service_Types);
    if (!services.Ok()) {
        state.SkipWithError("no engine services");
        return;
    }
    qV_ResHub hub;
    // Animations find resources through the engine's hub; this local hub is unhooked at the end,
    // before it is destroyed.
    qV_Engine().resHub = &hub;
    auto res = std::make_shared<qV_AnimImpl_Frame::qV_FrameAnimRes>();
    res->frameTexture = "strip";
    for (bool alpha : {false, true}) {
        // Both functions loop eight frames at 0.04 s, a 0.32 s cycle; only "fade" sets alpha.
        qV_AnimImpl_Frame::Function f;
        f.name = alpha ? "fade" : "run";
        f.frameTime = 0.04f;
        f.loop = true;
        f.alpha = alpha;
        f.frames = {0, 1, 2, 3, 4, 5, 6, 7};
        res->functions.push_back(f);
    }
    hub.Add(qV_Animation::CacheKey("bench/fly"), res);
    hub.Add("bench/strip", std::make_shared<PlainTexture>());

    qV_Scene* scene = qV_Engine().scene;
    for (int i = 0; i < 1000; ++i) {
        auto* anim = static_cast<qV_Animation*>(CreateObjectOfType("anim"));
        anim->SetName("bench_anim" + std::to_string(i));
        anim->SetResName("bench/fly");
        // A grid 40 wide: object 999 sits at (39 * 25, 24 * 30) = (975, 720).
        anim->pos_x = static_cast<float>(i % 40) * 25;
        anim->pos_y = static_cast<float>(i / 40) * 30;
        scene->GetRoot()->AttachChild(anim);
        // Odd objects play "fade", even ones "run".
        anim->PlayFunction(i % 2 ? "fade" : "run", nullptr);
    }
    CountingRender render;
    render.Init(1024, 768);
    // Every iteration advances the scene by one fixed 1/60 s frame, whatever the wall time.
    qV_FrameTime ft{1.0f / 60, 1.0f / 60, 0};
    for (auto _ : state) {
        scene->Process(ft);
        render.BeginFrame();
        render.BeginDraw();
        scene->Draw(render);
        render.EndDraw();
        render.EndFrame();
    }
    // As a rate, the iteration count over elapsed seconds reads as frames per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Deletes the 1,000 animations while the engine services are still up.
    scene->GetRoot()->DeleteChildren();
    qV_Engine().resHub = nullptr;
}
BENCHMARK(BM_ProcessAndDraw1kFrameAnimations)->Unit(benchmark::kMillisecond);

} // namespace
