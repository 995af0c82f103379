// The loop presents only frames that were drawn: a frame repeating the
// presented picture still counts as a frame, but is not swapped until the
// window system may have lost the picture.
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SdlEvents.h"
#include "support/FixedWindowApp.h"
#include "support/LogCapture.h"
#include "tests/support/GlTestContext.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Draws one white 8 x 8 sprite at (x, 8) every frame and counts the frames.
class SpriteScene : public qV_DrawListener, public qV_ProcessListener {
  public:
    // The texture is made on the first draw, once a renderer exists: a 2 x 2 white texture scaled
    // by 4 gives the 8 x 8 sprite. A failed ASSERT_TRUE here only returns from OnPostDraw, so the
    // test goes on without a texture.
    void OnPostDraw(qV_Render* render) override {
        if (!texture) {
            texture = std::make_shared<qV_GeneratedTexture_Impl>();
            const float white[3] = {1, 1, 1};
            ASSERT_TRUE(texture->Create(2, 2, white));
        }
        qV_DrawParams p;
        // With x = 8 the sprite covers pixels 8 to 16 on both axes, which holds the probed pixel
        // (10, 10); with x = 30 it holds (32, 10) and leaves (10, 10) black.
        p.matrix = qV_Matrix::Scale(4, 4) * qV_Matrix::Translation(x + 4, 12);
        render->DrawTexture(texture, p);
    }
    // Counts every processed frame, presented or not, so the tests can tell frames run from frames
    // swapped.
    void OnProcess(const qV_FrameTime&) override { ++frames; }

    std::shared_ptr<qV_GeneratedTexture_Impl> texture;
    float x = 8;
    int frames = 0;
};

class QuovixPresentTest : public testing::Test {
  protected:
    // The listeners are added before Init so that the first frames already draw the sprite.
    void SetUp() override {
        engine.AddDrawListener(&scene);
        engine.AddProcessListener(&scene);
        engine.Init(&app);
        ASSERT_TRUE(engine.HasWindow());
        // Whatever the window system reported while the window appeared is
        // drawn first; then the picture holds still.
        for (int i = 0; i < 10; ++i) {
            const uint64_t before = engine.PresentedFrames();
            RunFrame();
            if (engine.PresentedFrames() == before) break;
        }
    }
    void TearDown() override {
        // Undoes SetUp in reverse: listeners off before the engine shuts down and the application
        // is detached.
        engine.RemoveDrawListener(&scene);
        engine.RemoveProcessListener(&scene);
        engine.Shutdown();
        engine.DetachApplication(&app);
    }

    // Advances the clock by a frame interval and runs passes (events first)
    // until one is a frame.
    void RunFrame() {
        // 20 ms is more than the 16.67 ms interval at 60 frames per second, so a frame is due;
        // passes that return Event drain queued window events first, and the cap of 100 passes
        // turns a loop that never draws into a failure.
        clockMs += 20;
        for (int pass = 0; pass < 100; ++pass)
            if (engine.RunLoopPass() == qV_LoopStep::Frame) return;
        ADD_FAILURE() << "no frame ran";
    }

    static void PushWindowEvent(uint8_t what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        // The sizes match the 64 x 64 window, so a size-changed event leaves the size as it is.
        event.window.data1 = 64;
        event.window.data2 = 64;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    Bgra Pixel(int x, int y) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        // Reads the back buffer, which still holds the drawn sprite after frames that were not
        // presented; each pixel is 4 bytes, found at (y * w + x) * 4.
        EXPECT_TRUE(engine.GetRender()->ReadBackBuffer(px, w, h));
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    LogCapture log;
    double clockMs = 10000;
    Quovix_Impl engine{[this] { return clockMs; }};
    FixedWindowApp app{qV_DisplaySettings{false, 64, 64, "Quovix present test"}};
    SpriteScene scene;
};

} // namespace

TEST_F(QuovixPresentTest, RepeatedFramesAreCountedButNotPresented) {
    const uint64_t presented = engine.PresentedFrames();
    const int frames = scene.frames;
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ(scene.frames, frames + 3);
    EXPECT_EQ(engine.PresentedFrames(), presented);
    EXPECT_TRUE(Near(Pixel(10, 10), {255, 255, 255, 255}, 0));

    // Moving the sprite changes the picture, so exactly one frame is presented; the next,
    // unchanged frame is not.
    scene.x = 30; // the picture changes
    RunFrame();
    EXPECT_EQ(engine.PresentedFrames(), presented + 1);
    EXPECT_TRUE(Near(Pixel(32, 10), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(Near(Pixel(10, 10), {0, 0, 0, 255}, 0));
    RunFrame();
    EXPECT_EQ(engine.PresentedFrames(), presented + 1);
}

TEST_F(QuovixPresentTest, WindowEventsThatMayLoseThePictureForceAPresentedFrame) {
    struct Case {
        uint8_t event;
        const char* name;
    };
    for (const Case& c : {Case{SDL_WINDOWEVENT_EXPOSED, "exposed"}, Case{SDL_WINDOWEVENT_SHOWN, "shown"},
                          Case{SDL_WINDOWEVENT_SIZE_CHANGED, "size changed"}}) {
        SCOPED_TRACE(c.name);
        const uint64_t presented = engine.PresentedFrames();
        // Each of these events must force one presented frame even though the picture did not
        // change.
        PushWindowEvent(c.event);
        RunFrame();
        EXPECT_EQ(engine.PresentedFrames(), presented + 1);
        RunFrame();
        EXPECT_EQ(engine.PresentedFrames(), presented + 1) << "the frame after it repeats it again";
        EXPECT_TRUE(Near(Pixel(10, 10), {255, 255, 255, 255}, 0));
    }
    // Events that leave the picture alone keep the frames unpresented.
    const uint64_t presented = engine.PresentedFrames();
    // A move is one of the events for which qV_WindowEventNeedsRedraw is false.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);
    RunFrame();
    EXPECT_EQ(engine.PresentedFrames(), presented);
}

TEST(SdlWindowEvents, WhichEventsNeedTheFrameDrawnAgain) {
    struct Case {
        uint8_t event;
        bool redraw;
    };
    // Showing, exposing, resizing, restoring and maximizing need a redraw; hiding, moving,
    // minimizing, pointer and focus events do not.
    for (const Case& c : {Case{SDL_WINDOWEVENT_SHOWN, true}, Case{SDL_WINDOWEVENT_EXPOSED, true},
                          Case{SDL_WINDOWEVENT_RESIZED, true}, Case{SDL_WINDOWEVENT_SIZE_CHANGED, true},
                          Case{SDL_WINDOWEVENT_RESTORED, true}, Case{SDL_WINDOWEVENT_MAXIMIZED, true},
                          Case{SDL_WINDOWEVENT_HIDDEN, false}, Case{SDL_WINDOWEVENT_MOVED, false},
                          Case{SDL_WINDOWEVENT_MINIMIZED, false}, Case{SDL_WINDOWEVENT_ENTER, false},
                          Case{SDL_WINDOWEVENT_LEAVE, false}, Case{SDL_WINDOWEVENT_FOCUS_GAINED, false},
                          Case{SDL_WINDOWEVENT_FOCUS_LOST, false}})
        EXPECT_EQ(qV_WindowEventNeedsRedraw(c.event), c.redraw) << int(c.event);
}
