// Scene costs per frame: processing and drawing a tree of 10,000 sprites
// (CPU side: batching without a device), and property writes from Lua.

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/scene/qV_Sprite.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include "bench/BenchScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// One iteration is one frame: process the scene, then batch all of it.
void TimeFrames(benchmark::State& state, qV_Scene& scene, float width, float height) {
    CountingRender render;
    render.Init(width, height);
    qV_FrameTime ft{1.0f / 60, 1.0f / 60, 0};
    for (auto _ : state) {
        scene.Process(ft);
        render.BeginFrame();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        render.EndFrame();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A sprite with the texture under parent, at (x, y).
qV_Sprite* AddSprite(qV_Object* parent, const std::shared_ptr<qV_Texture>& texture, const std::string& name,
                     float x, float y) {
    auto* sprite = static_cast<qV_Sprite*>(CreateObjectOfType("spr"));
    sprite->SetName(name);
    sprite->pos_x = x;
    sprite->pos_y = y;
    parent->AttachChild(sprite);
    sprite->SetTexture(texture); // after attaching, which loads graphics from the (absent) hub
    return sprite;
}

void BM_ProcessAndDraw10kSprites(benchmark::State& state) {
    qV_Scene scene;
    auto texture = std::make_shared<PlainTexture>();
    int n = 0;
    for (int g = 0; g < 100; ++g) {
        qV_Object* group = CreateObjectOfType("obj");
        group->SetName("bench_g" + std::to_string(g));
        group->pos_x = static_cast<float>(g * 8);
        group->ang = 0.1f * g;
        scene.GetRoot()->AttachChild(group);
        for (int i = 0; i < 100; ++i, ++n) {
            qV_Sprite* sprite =
                AddSprite(group, texture, "bench_s" + std::to_string(n), static_cast<float>(i), 0);
            sprite->pos_z = static_cast<float>(i % 7);
            sprite->Animate(Anim_Angle, true, true, nullptr, {0, 0, 0, 1, 0, 6.28f});
        }
    }
    TimeFrames(state, scene, 1024, 768);
}
BENCHMARK(BM_ProcessAndDraw10kSprites)->Unit(benchmark::kMillisecond);

// 10,000 small sprites straight under the root, each moving, turning and
// fading through looping property animations, no script per frame.
void BM_Animated10kSprites(benchmark::State& state) {
    qV_Scene scene;
    auto texture = std::make_shared<PlainTexture>();
    for (int n = 0; n < 10000; ++n) {
        qV_Sprite* sprite = AddSprite(scene.GetRoot(), texture, "bench_a" + std::to_string(n),
                                      static_cast<float>(n % 1000), static_cast<float>(n / 1000 * 70));
        const float period = 1.0f + 0.001f * static_cast<float>(n % 500);
        sprite->Animate(Anim_PosXY, true, true, nullptr,
                        {0, 0, 0, 0, period, 0, 40, 30, 2 * period, 0, 0, 0});
        sprite->Animate(Anim_Angle, true, true, nullptr, {0, 0, 0, period, 0, 6.28f});
        sprite->Animate(Anim_Alpha, true, false, nullptr, {0, 0, 1, period, 0, 0.2f, 2 * period, 0, 1});
    }
    TimeFrames(state, scene, 1280, 720);
}
BENCHMARK(BM_Animated10kSprites)->Unit(benchmark::kMillisecond);

// The same 10,000 sprites standing still: the cost of a scene where nothing
// changes from frame to frame.
void BM_Static10kSprites(benchmark::State& state) {
    qV_Scene scene;
    auto texture = std::make_shared<PlainTexture>();
    for (int n = 0; n < 10000; ++n)
        AddSprite(scene.GetRoot(), texture, "bench_t" + std::to_string(n), static_cast<float>(n % 100 * 12),
                  static_cast<float>(n / 100 * 7));
    TimeFrames(state, scene, 1280, 720);
}
BENCHMARK(BM_Static10kSprites)->Unit(benchmark::kMillisecond);

// 10,000 sprites of which three quarters cannot be seen: half lie off the
// screen (some only rotated or scaled out of it) and a quarter are fully
// transparent. What nobody sees should cost little more than the walk.
void BM_Hidden10kSprites(benchmark::State& state) {
    qV_Scene scene;
    auto texture = std::make_shared<PlainTexture>();
    for (int n = 0; n < 10000; ++n) {
        const bool offScreen = n % 4 < 2, transparent = n % 4 == 2;
        qV_Sprite* sprite = AddSprite(scene.GetRoot(), texture, "bench_h" + std::to_string(n),
                                      static_cast<float>(n % 100 * 12) + (offScreen ? 1400.0f : 0.0f),
                                      static_cast<float>(n / 100 * 7));
        if (offScreen && n % 8 == 1) sprite->ang = 0.5f;
        if (transparent) sprite->localParams.alpha = 0;
    }
    TimeFrames(state, scene, 1280, 720);
}
BENCHMARK(BM_Hidden10kSprites)->Unit(benchmark::kMillisecond);

// 1,000 sprites animating named properties (kind 13: any property, written
// through the property table each frame), two each.
void BM_NamedPropertyAnimations1k(benchmark::State& state) {
    qV_Scene scene;
    auto texture = std::make_shared<PlainTexture>();
    for (int n = 0; n < 1000; ++n) {
        qV_Sprite* sprite = AddSprite(scene.GetRoot(), texture, "bench_p" + std::to_string(n),
                                      static_cast<float>(n % 100 * 12), static_cast<float>(n / 100 * 70));
        sprite->Animate("drawoff_x", true, nullptr, {0, 0, 0, 1, 0, 8});
        sprite->Animate("blur_radius", true, nullptr, {0, 0, 0, 1, 0, 2, 2, 0, 0});
    }
    TimeFrames(state, scene, 1280, 720);
}
BENCHMARK(BM_NamedPropertyAnimations1k)->Unit(benchmark::kMillisecond);

void BM_ObjSetFromLua(benchmark::State& state) {
    qV_EngineServicesScope services(Service_Messages | Service_Scene | Service_Scripts | Service_Types);
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    if (!services.Ok()) {
        state.SkipWithError("no script host");
        return;
    }
    hub->RunString(
        R"lua(qv.obj.Create("bench_target", "spr"); qv.obj.Attach("bench_target", "qv_origin"))lua");
    hub->RunString(
        R"lua(function SetMany(n) for i = 1, n do qv.obj.Set("bench_target", {pos_x = i, alp = 0.5}) end end)lua");
    if (!FindObject("bench_target") || !hub->RunString("SetMany(1)")) {
        state.SkipWithError("set-up script failed");
        return;
    }
    constexpr int kCalls = 1000;
    for (auto _ : state)
        hub->RunString("SetMany(1000)");
    state.counters["Set/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjSetFromLua)->Unit(benchmark::kMillisecond);

} // namespace
