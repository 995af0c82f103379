// The engine's window on its own, on the offscreen driver: what its window
// events mean for the device, and that it leaves SDL's video system as it
// found it.

#include "platform/sdl/qV_HostWindowAdapter.h"
#include "platform/sdl/qV_SdlWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// DeviceState is Ready before Create, because without a context there is nothing to lose.
TEST(SdlWindowTest, WindowEventsDecideTheDeviceState) {
    qV_SdlWindow window;
    EXPECT_EQ(window.DeviceState(), qV_DeviceState::Ready) << "no context: nothing to lose";
    ASSERT_TRUE(window.Create(qV_DisplaySettings{false, 96, 64, "window test"}, nullptr));
    ASSERT_TRUE(window.HasContext());
    int32_t w = 0, h = 0;
    window.ClientSize(w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);

    struct Step {
        uint8_t event;
        int data1, data2;
        qV_DeviceState after;
    };
    // Minimising loses the device and an expose does not bring it back. Restoring asks for a
    // reset, and maximising or resizing keeps that request until ResetDone.
    const Step steps[] = {
        {SDL_WINDOWEVENT_SIZE_CHANGED, 96, 64, qV_DeviceState::Ready}, // the engine's own size
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, qV_DeviceState::Lost},
        {SDL_WINDOWEVENT_EXPOSED, 0, 0, qV_DeviceState::Lost},
        {SDL_WINDOWEVENT_RESTORED, 0, 0, qV_DeviceState::NeedsReset},
        {SDL_WINDOWEVENT_MAXIMIZED, 0, 0, qV_DeviceState::NeedsReset}, // until the reset is done
        {SDL_WINDOWEVENT_SIZE_CHANGED, 120, 64, qV_DeviceState::NeedsReset},
    };
    for (const Step& s : steps) {
        // The last two arguments are the engine's own size, so a size change reporting 96 × 64
        // counts as the engine's own and changes nothing.
        window.NoteWindowEvent(s.event, s.data1, s.data2, 96, 64);
        EXPECT_EQ(window.DeviceState(), s.after) << int(s.event);
    }
    // In this sequence, ResetDone is the only step that returns NeedsReset to Ready.
    window.ResetDone();
    EXPECT_EQ(window.DeviceState(), qV_DeviceState::Ready);
    // Restored without having been minimised: nothing was lost.
    window.NoteWindowEvent(SDL_WINDOWEVENT_RESTORED, 0, 0, 96, 64);
    EXPECT_EQ(window.DeviceState(), qV_DeviceState::Ready);
}

// When this process has not started SDL video, creating a window starts it on the offscreen
// driver, and destroying the window stops it again; the driver name then reads "none".
TEST(SdlWindowTest, StopsTheVideoSystemOnlyWhenItStartedIt) {
    // ctest runs each test in a process of its own, where nobody started it.
    if (!qV_SdlVideoRunning()) {
        {
            qV_SdlWindow window;
            ASSERT_TRUE(window.Create(qV_DisplaySettings{false, 32, 32, "window test"}, nullptr));
            EXPECT_TRUE(qV_SdlVideoRunning());
            EXPECT_STREQ(qV_SdlVideoDriverName(), "offscreen");
        }
        EXPECT_FALSE(qV_SdlVideoRunning());
        EXPECT_STREQ(qV_SdlVideoDriverName(), "none");
    }

    // Here the test starts video itself, so destroying the window must leave it running; the
    // SDL_QuitSubSystem below balances this call.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    {
        qV_SdlWindow window;
        ASSERT_TRUE(window.Create(qV_DisplaySettings{false, 32, 32, "window test"}, nullptr));
        // Destroy with nullptr already clears both the window and its context before the
        // destructor runs.
        window.Destroy(nullptr);
        EXPECT_FALSE(window.Exists());
        EXPECT_FALSE(window.HasContext());
    }
    EXPECT_TRUE(qV_SdlVideoRunning()) << "someone else's video system stays";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(HostWindowAdapterTest, AChildOfTheHostsWindowIsHiddenFramelessAndNeverFullScreen) {
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    const uint32_t gl = SDL_WINDOW_OPENGL;
    // In each case the result keeps SDL_WINDOW_OPENGL, drops full-screen and shown, and adds
    // hidden and borderless.
    for (const Case& c : {Case{gl | SDL_WINDOW_HIDDEN, gl | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS},
                          Case{gl | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN,
                               gl | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS},
                          Case{gl | SDL_WINDOW_SHOWN, gl | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS}}) {
        EXPECT_EQ(qV_HostWindowAdapter::ChildWindowFlags(c.in), c.out) << c.in;
    }
    qV_HostWindowAdapter host;
    // The adapter is inactive until SetHost gives it a host window id, which Host then returns
    // unchanged.
    EXPECT_FALSE(host.Active());
    host.SetHost(0x1200007);
    EXPECT_TRUE(host.Active());
    EXPECT_EQ(host.Host(), 0x1200007ul);
}

} // namespace
