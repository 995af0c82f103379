#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/FixedWindowApp.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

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
