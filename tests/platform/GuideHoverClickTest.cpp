// The guide's hover and click example ("effects") driven as an author drives
// it in --dev: pointer motion and clicks go into SDL's event queue and take
// the engine's whole input path (the event translation, the facade, the
// scene's hit tests against the ring's picture) to the example's handlers.
// The ring grows under a still pointer and stays grown, shrinks when the
// pointer leaves, and a click tints it; the picture shows each change.

#include "app/qG_Application.h"
#include "app/qG_FrameLimit.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/data/qV_Data.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Process.h"
#include "support/SaverProgram.h"
#include "support/TempFolder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// The example runs at half its 1024x768 design size.
constexpr int kWidth = 512, kHeight = 384;
// The ring's centre in the window (design 760, 520).
constexpr int kRingX = 380, kRingY = 260;

struct Picture {
    std::vector<uint8_t> pixels; // BGRA rows, as the renderer reads them
    int width = 0, height = 0;

    // Pixels around the ring (not the text below it) whose channel is
    // brighter than `threshold`: the ring's line, not the sky behind it.
    int RingPixels(int channel, int threshold) const {
        int count = 0;
        for (int y = kRingY - 65; y < kRingY + 65; ++y)
            for (int x = kRingX - 65; x < kRingX + 65; ++x)
                count += pixels[(static_cast<size_t>(y) * width + x) * 4 + channel] > threshold;
        return count;
    }
};

float RingProperty(const char* name) {
    qV_Object* ring = FindObject("scr_ring");
    if (!ring) return -1;
    qV_DataTable params;
    ring->GetParams(params, true);
    float value = -1;
    (void)params.ReadFloat(name, value);
    return value;
}

void PushPointer(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Runs steps at given frames (before the frame's scene update) and keeps
// the picture drawn in given frames.
class Script : public qV_ProcessListener, public qV_DrawListener {
  public:
    std::map<int, std::function<void()>> steps;
    std::map<int, Picture> pictures; // frames whose picture is kept

    void OnProcess(const qV_FrameTime&) override {
        ++frame_;
        if (auto step = steps.find(frame_); step != steps.end()) step->second();
    }
    void OnPostDraw(qV_Render* render) override {
        auto kept = pictures.find(frame_);
        if (kept == pictures.end() || !render) return;
        EXPECT_TRUE(render->ReadBackBuffer(kept->second.pixels, kept->second.width, kept->second.height));
    }

  private:
    int frame_ = 0;
};

} // namespace

TEST(GuideHoverClickTest, PointerAndClicksReachTheExamplesHandlers) {
    SelectHeadlessDrivers();
    const TempFolder temp;
    const fs::path game = temp.Path() / "effects";
    fs::copy(fs::path(QV_BINARY_DIR) / "docs/examples/effects", game, fs::copy_options::recursive);
    ScopedEnv xdg("XDG_DATA_HOME", (temp.Path() / "xdg").string());
    ScopedEnv language("LANG", "C");
    ScopedCurrentDir cwd(game);
    ASSERT_TRUE(CreateEngineCore());
    Quovix_Impl& engine = *EngineFacade();
    engine.SetFixedDT(1.0f / 60.0f);

    // The pointer's target: the ring's line, left of its centre, where the
    // picture is opaque (its middle is transparent and does not hit).
    int targetX = 0;
    std::map<const char*, float> scale;
    float clickedGreen = -1, restedGreen = -1;
    Script script;
    for (int frame : {30, 70, 110, 117})
        script.pictures[frame];
    script.steps[31] = [&] {
        const Picture& before = script.pictures[30];
        ASSERT_EQ(before.width, kWidth);
        int brightest = -1;
        for (int x = kRingX - 70; x < kRingX; ++x) {
            const uint8_t* p = &before.pixels[(static_cast<size_t>(kRingY) * before.width + x) * 4];
            if (p[0] + p[1] + p[2] > brightest) brightest = p[0] + p[1] + p[2], targetX = x;
        }
        scale["before"] = RingProperty("scale_x");
        PushPointer(SDL_MOUSEMOTION, targetX, kRingY);
    };
    // 40 frames on: the 0.2 s growth is over, and the still pointer is
    // inside the grown ring's glow or line, so it stays grown.
    script.steps[70] = [&] { scale["hovered"] = RingProperty("scale_x"); };
    script.steps[71] = [&] { PushPointer(SDL_MOUSEMOTION, 40, 40); };
    script.steps[110] = [&] {
        scale["left"] = RingProperty("scale_x");
        PushPointer(SDL_MOUSEMOTION, targetX, kRingY);
        PushPointer(SDL_MOUSEBUTTONDOWN, targetX, kRingY);
        PushPointer(SDL_MOUSEBUTTONUP, targetX, kRingY);
    };
    // A few frames after the click the tint has not faded back yet.
    script.steps[117] = [&] { clickedGreen = RingProperty("color_g"); };
    script.steps[190] = [&] { restedGreen = RingProperty("color_g"); };

    {
        qG_Application app(engine);
        app.SetGameFolder(game.string());
        app.SetPreferWindowed(true);
        app.SetDisplaySize(kWidth, kHeight);
        // What --dev does: the scene hears the pointer and input does not quit.
        app.SetQuitOnInput(false);
        app.SetSceneInput(true);
        qG_FrameLimit limit(engine, 200);
        engine.AddProcessListener(&script);
        engine.AddDrawListener(&script);
        engine.AddProcessListener(&limit);
        engine.Run(&app);
        engine.RemoveProcessListener(&limit);
        engine.RemoveDrawListener(&script);
        engine.RemoveProcessListener(&script);
        engine.DetachApplication(&app);
    }
    DestroyEngineCore();

    EXPECT_FLOAT_EQ(scale["before"], 1.5f);
    EXPECT_FLOAT_EQ(scale["hovered"], 1.8f) << "the ring did not grow and stay grown under the pointer";
    EXPECT_FLOAT_EQ(scale["left"], 1.5f) << "the ring did not shrink when the pointer left";
    EXPECT_LT(clickedGreen, 0.8f) << "the click did not tint the ring";
    EXPECT_FLOAT_EQ(restedGreen, 1.0f);

    // The pictures: a larger ring has a longer line; the tint takes blue
    // and green from it.
    const Picture& before = script.pictures[30];
    const Picture& hovered = script.pictures[70];
    const Picture& left = script.pictures[110];
    const Picture& clicked = script.pictures[117];
    ASSERT_EQ(hovered.width, kWidth);
    ASSERT_EQ(left.width, kWidth);
    ASSERT_EQ(clicked.width, kWidth);
    const int ringBefore = before.RingPixels(1, 200);
    EXPECT_GT(ringBefore, 100);
    EXPECT_GT(hovered.RingPixels(1, 200), ringBefore * 11 / 10);
    EXPECT_LT(left.RingPixels(1, 200), hovered.RingPixels(1, 200) * 10 / 11);
    // Blue is what the tint takes most of (0.3 of it at first).
    EXPECT_LT(clicked.RingPixels(0, 200), left.RingPixels(0, 200) / 2) << "the tint does not show";
}
