// The saver inside a host's X11 window, as XScreenSaver and XSecureLock run
// it: on a private Xvfb server. Skipped where Xvfb is not installed; an
// installed Xvfb that does not start fails the test.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/render/qV_ImageHelper.h"
#include "platform/sdl/qV_HostWindow.h"

// Last: it brings Xlib, whose macros break the headers above.
#include "support/PrivateXServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the saver's own window sits inside the host's: "WxH+X+Y".
std::string ChildGeometry(Display* display, Window host) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, host, &root, &parent, &children, &count)) return "no host";
    std::string result = count == 0 ? "no child" : "";
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a)) continue;
        result += std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" +
                  std::to_string(a.y);
    }
    if (children) XFree(children);
    return result;
}

std::string XEnvironment(const PrivateXServer& x) {
    return "DISPLAY=" + x.Name() + " SDL_VIDEODRIVER=x11";
}

TEST(HostWindowTest, OneSaverPerHostWindowFollowingItsSize) {
    PrivateXServer x;
    REQUIRE_X_SERVER(x);
    const Window left = x.MakeWindow(640, 400);
    const Window right = x.MakeWindow(320, 240);
    const SaverSandbox sandbox;
    const std::string env = XEnvironment(x);

    // The second monitor's saver runs beside the first.
    BackgroundSaver first(sandbox, "--root --log-stderr", env + " XSCREENSAVER_WINDOW=" + HexWindowId(left));
    BackgroundSaver second(sandbox, "--window-id " + HexWindowId(right) + " --log-stderr", env);
    ASSERT_TRUE(first.WaitFor("RunEventLoop")) << first.Output();
    ASSERT_TRUE(second.WaitFor("RunEventLoop")) << second.Output();
    EXPECT_NE(first.Output().find("drawing inside the window " + HexWindowId(left) + " (640 x 400)"),
              std::string::npos)
        << first.Output();
    EXPECT_NE(first.Output().find("Display mode:  640x  400"), std::string::npos) << first.Output();
    EXPECT_NE(second.Output().find("Display mode:  320x  240"), std::string::npos) << second.Output();

    // The host resizes its window: the saver lays the scene out again.
    XResizeWindow(x.display(), left, 800, 600);
    XSync(x.display(), False);
    EXPECT_TRUE(first.WaitFor("Display mode:  800x  600")) << first.Output();

    // The host stops its savers with SIGTERM.
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
}

TEST(HostWindowTest, SaverQuitsWhenTheHostWindowGoes) {
    PrivateXServer x;
    REQUIRE_X_SERVER(x);
    const Window host = x.MakeWindow(400, 300);
    const SaverSandbox sandbox;
    BackgroundSaver saver(sandbox, "--window-id " + HexWindowId(host) + " --log-stderr", XEnvironment(x));
    ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
    XDestroyWindow(x.display(), host);
    XSync(x.display(), False);
    EXPECT_TRUE(saver.WaitFor("is gone; quitting")) << saver.Output();
    EXPECT_EQ(saver.Wait(5000), 0) << saver.Output();
}

// The demo's picture fills host windows smaller than the screen (a monitor
// of several, the settings dialog's preview), larger than it, and follows
// moves and resizes: the child sits at the host's origin at its size.
TEST(HostWindowTest, PictureCoversTheHostWindowAtEverySize) {
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox; // the demo content: no --game-dir
    const Window monitor = x.MakeWindow(640, 360);
    const Window preview = x.MakeWindow(535, 300, 700, 0);
    BackgroundSaver onMonitor(sandbox, "--window-id " + HexWindowId(monitor) + " --log-stderr",
                              XEnvironment(x));
    BackgroundSaver inPreview(sandbox, "--window-id " + HexWindowId(preview) + " --log-stderr",
                              XEnvironment(x));
    ASSERT_TRUE(onMonitor.WaitFor("RunEventLoop")) << onMonitor.Output();
    ASSERT_TRUE(inPreview.WaitFor("RunEventLoop")) << inPreview.Output();

    EXPECT_EQ(WaitUntilCovered(x.display(), monitor), "") << ChildGeometry(x.display(), monitor);
    EXPECT_EQ(ChildGeometry(x.display(), monitor), "640x360+0+0");
    EXPECT_EQ(WaitUntilCovered(x.display(), preview), "") << ChildGeometry(x.display(), preview);
    EXPECT_EQ(ChildGeometry(x.display(), preview), "535x300+0+0");
    EXPECT_TRUE(Animates(x.display(), monitor));
    EXPECT_EQ(inPreview.Stop(SIGTERM), 0) << inPreview.Output();
    // Out of the way of the monitor's window as it moves.
    XDestroyWindow(x.display(), preview);

    const struct {
        int width, height, x, y;
    } steps[] = {{1600, 900, 0, 0}, {800, 450, 200, 100}, {300, 200, 900, 500}};
    for (const auto& step : steps) {
        XMoveResizeWindow(x.display(), monitor, step.x, step.y, static_cast<unsigned>(step.width),
                          static_cast<unsigned>(step.height));
        XSync(x.display(), False);
        const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
        EXPECT_TRUE(onMonitor.WaitFor("Display mode:  " + std::to_string(step.width) + "x  " +
                                      std::to_string(step.height)))
            << size;
        EXPECT_EQ(WaitUntilCovered(x.display(), monitor), "")
            << size << ": " << ChildGeometry(x.display(), monitor);
        EXPECT_EQ(ChildGeometry(x.display(), monitor), size + "+0+0");
    }
    EXPECT_EQ(onMonitor.Stop(SIGTERM), 0) << onMonitor.Output();
}

// Two monitors side by side: the host makes one window per monitor and
// starts a saver in each. Both halves of the screen show the scene.
TEST(HostWindowTest, TwoMonitorsBothHalvesDraw) {
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    const Window left = x.MakeWindow(640, 720, 0, 0);
    const Window right = x.MakeWindow(640, 720, 640, 0);
    BackgroundSaver first(sandbox, "--root --log-stderr",
                          XEnvironment(x) + " XSCREENSAVER_WINDOW=" + HexWindowId(left));
    BackgroundSaver second(sandbox, "--root --log-stderr",
                           XEnvironment(x) + " XSCREENSAVER_WINDOW=" + HexWindowId(right));
    ASSERT_TRUE(first.WaitFor("RunEventLoop")) << first.Output();
    ASSERT_TRUE(second.WaitFor("RunEventLoop")) << second.Output();
    EXPECT_EQ(WaitUntilCovered(x.display(), left), "") << ChildGeometry(x.display(), left);
    EXPECT_EQ(WaitUntilCovered(x.display(), right), "") << ChildGeometry(x.display(), right);
    // The whole screen, seen from the root: no black stripe at the seam.
    XPicture screen;
    ASSERT_TRUE(ReadWindowPicture(x.display(), DefaultRootWindow(x.display()), screen));
    for (const int column : {1, 638, 641, 1278})
        for (const int row : {1, 360, 718})
            EXPECT_NE(screen.At(column, row), 0u) << column << "," << row;
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
}

TEST(HostWindowTest, DisplayNamesGetTheHostWindowsScreen) {
    const struct {
        const char* name;
        int screen;
        const char* expected;
    } cases[] = {
        {":7", 1, ":7.1"},       {":7.0", 1, ":7.1"},
        {":7.1", 0, ":7.0"},     {"host.example.org:12.0", 2, "host.example.org:12.2"},
        {"::1:3", 1, "::1:3.1"}, {"unix:0.0", 1, "unix:0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qV_DisplayNameForScreen(c.name, c.screen), c.expected) << c.name;
}

// One X screen per monitor: the host's window is on screen 1, with the
// display named without a screen or with that screen (as XScreenSaver names
// it for the savers it starts there).
TEST(HostWindowTest, WindowOnASecondXScreenShowsTheScene) {
    const auto x = PrivateXServer::TwoScreens(640, 360);
    REQUIRE_X_SERVER(*x);
    const SaverSandbox sandbox;
    for (const std::string suffix : {"", ".1"}) {
        SCOPED_TRACE("DISPLAY=" + x->Name() + suffix);
        const Window host = x->MakeWindow(640, 360, 0, 0, 1);
        BackgroundSaver saver(sandbox, "--window-id " + HexWindowId(host) + " --log-stderr",
                              "DISPLAY=" + x->Name() + suffix + " SDL_VIDEODRIVER=x11");
        ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
        EXPECT_EQ(WaitUntilCovered(x->display(), host), "") << ChildGeometry(x->display(), host);
        EXPECT_EQ(ChildGeometry(x->display(), host), "640x360+0+0");
        EXPECT_TRUE(Animates(x->display(), host));
        EXPECT_EQ(saver.Stop(SIGTERM), 0) << saver.Output();
        XDestroyWindow(x->display(), host);
        XSync(x->display(), False);
    }
}

// A game whose one sprite, grey and larger than any window, never moves:
// after the first frame the saver presents nothing new.
void WriteStillGame(const SaverSandbox& sandbox) {
    sandbox.Game().Write("assets/config.json", R"({ "Quovix": { "publisherName": "Tests" } })"
                                               "\n");
    const std::filesystem::path gfx = sandbox.Game().Path() / "assets/gfx";
    std::filesystem::create_directories(gfx);
    std::vector<uint8_t> grey(16 * 16 * 4, 0xC8);
    for (size_t alpha = 3; alpha < grey.size(); alpha += 4)
        grey[alpha] = 0xFF;
    ASSERT_TRUE(qV_ImageHelper::WritePNG(grey.data(), 16, 16, (gfx / "grey.png").string()));
    sandbox.Game().Write(
        "assets/scr/mod_scr.xml",
        "<module name=\"scr\"><objs><obj name=\"scr_module\"><obj name=\"scr_root\"/></obj></objs>"
        "</module>\n");
    sandbox.Game().Write("assets/scr/mod_scr.lua",
                         "-- name=scr\n"
                         "function public.Start()\n"
                         "  qv.obj.Create('still', 'spr')\n"
                         "  qv.obj.Set('still', { res = 'assets/gfx/grey', pos_x = 512, pos_y = 384,\n"
                         "                        scale_x = 200, scale_y = 200 })\n"
                         "  qv.obj.Attach('still', 'scr_root')\n"
                         "  qv.dbg.Trace('still scene up')\n"
                         "end\n");
}

// How many pixels of the window do not show the still game's grey.
int NotGrey(Display* display, Window window) {
    XPicture picture;
    if (!ReadWindowPicture(display, window, picture)) return -1;
    int count = 0;
    for (uint32_t pixel : picture.pixels)
        if (pixel != 0xC8C8C8u) ++count;
    return count;
}

int WaitUntilGrey(Display* display, Window window) {
    const auto end = Clock::now() + std::chrono::milliseconds(kPictureWaitMs);
    int left = NotGrey(display, window);
    while (left != 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = NotGrey(display, window);
    }
    return left;
}

// A scene that does not change is not drawn again, so the window system
// must say when it lost the saver's pixels: another window (an unlock
// dialog, a notification) shown over it and gone leaves nothing behind.
TEST(HostWindowTest, StillSceneComesBackWhereACoveringWindowWas) {
    PrivateXServer x(640, 480);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    WriteStillGame(sandbox);
    const Window host = x.MakeWindow(320, 240);
    BackgroundSaver saver(
        sandbox, "--game-dir '" + sandbox.GamePath() + "' --window-id " + HexWindowId(host) + " --log-stderr",
        XEnvironment(x));
    ASSERT_TRUE(saver.WaitFor("still scene up")) << saver.Output();
    ASSERT_EQ(WaitUntilGrey(x.display(), host), 0) << saver.Output();
    for (int round = 0; round < 3; ++round) {
        const Window cover =
            XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 40, 30, 200, 120, 0, 0,
                                WhitePixel(x.display(), DefaultScreen(x.display())));
        XMapRaised(x.display(), cover);
        XSync(x.display(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XDestroyWindow(x.display(), cover);
        XSync(x.display(), False);
        EXPECT_EQ(WaitUntilGrey(x.display(), host), 0) << "round " << round;
    }
    EXPECT_EQ(saver.Stop(SIGTERM), 0) << saver.Output();
}

// Saver hosts send SIGTERM and destroy their window in the same moment. The
// saver must end promptly and in order every time, however the race falls.
TEST(HostWindowTest, TwentyStopsWithTheHostDestroyedAtOnce) {
    PrivateXServer x(640, 480);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    const std::string game = "--game-dir '" + sandbox.GamePath() + "'";
    constexpr int kRounds = 20;
    int hung = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Window host = x.MakeWindow(320, 240);
        BackgroundSaver saver(sandbox, game + " --window-id " + HexWindowId(host) + " --log-stderr",
                              XEnvironment(x));
        ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
        // Both orders: the signal first (XScreenSaver) or the window first.
        const auto start = Clock::now();
        if (round % 2 == 0) saver.Signal(SIGTERM);
        XDestroyWindow(x.display(), host);
        XSync(x.display(), False);
        if (round % 2 == 1) saver.Signal(SIGTERM);
        const int exitCode = saver.Wait(kSaverExitLimitMs);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (saver.TimedOut()) ++hung;
        EXPECT_FALSE(saver.TimedOut()) << "round " << round << " still running after " << ms << " ms\n"
                                       << saver.Output();
        EXPECT_EQ(exitCode, 0) << "round " << round << "\n" << saver.Output();
        EXPECT_EQ(saver.Output().find("leaving at once"), std::string::npos) << saver.Output();
    }
    EXPECT_EQ(hung, 0);
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.RuntimeFolder())) << "lock files left behind";
}

} // namespace
