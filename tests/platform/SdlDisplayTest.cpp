#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/FixedWindowApp.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sched.h>
#include <unistd.h>

namespace {

class Watcher : public qV_DrawListener, public qV_InputListener {
  public:
    void OnDeviceRestored() override { ++restored; }
    void OnDisplayModeChanged(const qV_DisplaySettings& s) override { lastMode = s; }
    bool OnPreInput(const qV_InputEvent& e) override {
        keys.push_back(e.code);
        return true;
    }
    int restored = 0;
    qV_DisplaySettings lastMode;
    std::vector<int> keys;
};

} // namespace

// The facade on the offscreen driver: a real GL context, the renderer drawing
// frames, a mode change through the reset path, events from SDL's queue.
TEST(PlatformSdlDisplay, ContextRendererModeChangeAndEvents) {
    LogCapture log;
    Quovix_Impl engine;
    FixedWindowApp app(qV_DisplaySettings{false, 320, 240, "Quovix display test"});
    Watcher watcher;
    engine.AddDrawListener(&watcher);
    engine.AddInputListener(&watcher);
    engine.Init(&app);
    ASSERT_TRUE(engine.HasWindow());
    auto* render = dynamic_cast<qV_Render_Impl*>(engine.GetRender());
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->IsInitialised());
    EXPECT_EQ(render->GetScreenWidth(), 320);

    engine.Draw();
    TestImages::TempDir dir;
    EXPECT_TRUE(engine.SaveScreenshot(dir.Path("frame.png")));
    EXPECT_TRUE(std::filesystem::file_size(dir.Path("frame.png")) > 0);

    // Render targets lose their content across the reset; the renderer comes
    // back at the new size and the listeners hear of it.
    qV_RenderTargetTexture_Impl target;
    ASSERT_TRUE(target.Create(16, 16, nullptr));
    EXPECT_TRUE(engine.ChangeDisplayMode(qV_DisplaySettings{false, 200, 100, "t"}));
    EXPECT_EQ(target.GetDeviceTexture(0), nullptr);
    EXPECT_EQ(engine.GetWidth(), 200);
    EXPECT_EQ(engine.GetHeight(), 100);
    EXPECT_EQ(render->GetScreenWidth(), 200);
    EXPECT_TRUE(render->IsInitialised());
    EXPECT_EQ(watcher.restored, 1);
    EXPECT_EQ(watcher.lastMode.width, 200);
    engine.Draw();

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&key);
    for (int i = 0; i < 50 && watcher.keys.empty(); ++i)
        engine.RunLoopPass();
    ASSERT_FALSE(watcher.keys.empty());
    EXPECT_EQ(watcher.keys.front(), 32);

    const qV_DisplayMode desktop = engine.GetDesktopMode();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GE(engine.GetMaxDisplayMode().width, desktop.width);

    engine.RemoveDrawListener(&watcher);
    engine.RemoveInputListener(&watcher);
    engine.Shutdown();
    engine.DetachApplication(&app);
}

namespace {

std::set<pid_t> ThreadIds() {
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    return ids;
}

std::string ThreadName(pid_t id) {
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

cpu_set_t AllOnlineProcessors() {
    cpu_set_t all;
    CPU_ZERO(&all);
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    for (long cpu = 0; cpu < count && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(static_cast<int>(cpu), &all);
    return all;
}

} // namespace

// No thread is pinned: the engine's thread and those the display and the
// sound output start (the software GL driver's rasterisers, the mixer) keep
// every processor, so the driver does not rasterise on one processor and
// two instances do not share one.
TEST(PlatformSdlDisplay, NoThreadKeepsToOneProcessor) {
    // Earlier tests in this process may have pinned this thread: start from
    // every processor the process may use.
    cpu_set_t wanted = AllOnlineProcessors();
    sched_setaffinity(0, sizeof(wanted), &wanted);
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "only one processor here";

    const std::set<pid_t> existing = ThreadIds();
    {
        LogCapture log;
        Quovix_Impl engine;
        FixedWindowApp app(qV_DisplaySettings{false, 64, 64, "Quovix affinity test"});
        engine.Init(&app);
        ASSERT_TRUE(engine.HasWindow());

        cpu_set_t engineThread;
        ASSERT_EQ(sched_getaffinity(0, sizeof(engineThread), &engineThread), 0);
        EXPECT_TRUE(CPU_EQUAL(&engineThread, &before)) << "the engine's thread lost processors";

        int started = 0, rasterisers = 0;
        for (pid_t id : ThreadIds()) {
            if (existing.count(id) != 0) continue;
            cpu_set_t mask;
            if (sched_getaffinity(id, sizeof(mask), &mask) != 0) continue; // already gone
            ++started;
            EXPECT_TRUE(CPU_EQUAL(&mask, &before)) << "thread " << id << " lost processors";
            if (ThreadName(id).rfind("llvmpipe-", 0) == 0) ++rasterisers;
        }
        EXPECT_GT(started, 0);
        // Mesa's software driver starts a rasteriser per processor it may
        // use (up to its own limit); counting one processor it starts none.
        if (GlRendererName().find("llvmpipe") != std::string::npos) {
            EXPECT_GE(rasterisers, 2);
        }
        engine.Shutdown();
        engine.DetachApplication(&app);
    }
    sched_setaffinity(0, sizeof(before), &before);
}
