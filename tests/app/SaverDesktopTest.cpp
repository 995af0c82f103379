// The saver at the edges of real desktops, on private X servers: portrait
// screens and host windows (whose warning once blocked the saver in a
// message box nobody could click), a game that cannot run, two X servers
// whose windows share ids. Skipped where Xvfb is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

// Last: it brings Xlib, whose macros break the headers above.
#include "support/PrivateXServer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string XEnvironment(const PrivateXServer& x) {
    return "DISPLAY=" + x.Name() + " SDL_VIDEODRIVER=x11";
}

// Whether every process of the group has ended within the time (a child
// killed as its parent ended takes a moment to go).
bool GroupEndsWithin(int group, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!LiveProcessesInGroup(group).empty()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Stops the saver as a host does and checks it went in order, at once, and
// took every process it started with it.
void StopLikeAHost(BackgroundSaver& saver) {
    const int group = saver.Pid();
    saver.Signal(SIGTERM);
    const int exitCode = saver.Wait(kSaverExitLimitMs);
    EXPECT_FALSE(saver.TimedOut()) << "still running " << kSaverExitLimitMs << " ms after SIGTERM\n"
                                   << saver.Output();
    EXPECT_EQ(exitCode, 0) << saver.Output();
    EXPECT_EQ(saver.Output().find("leaving at once"), std::string::npos) << saver.Output();
    EXPECT_TRUE(GroupEndsWithin(group, kSaverExitLimitMs)) << "a child of the saver outlived it";
}

// How long a saver took to show its first picture, for the test's record.
void RecordFirstPicture(const char* name, Clock::time_point start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ::testing::Test::RecordProperty(name, std::to_string(ms));
}

// A portrait screen: XScreenSaver (--root) gives the saver a window of the
// screen's shape, or the saver covers the screen itself; the layout warning
// becomes a log line, and the scene shows.
TEST(SaverDesktopTest, PortraitRootAndPortraitHostWindowDrawAndStop) {
    PrivateXServer x(720, 1280);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    const Window host = x.MakeWindow(360, 640);
    const struct {
        const char* name;
        std::string arguments, environment;
        Window shows;
    } cases[] = {
        {"host window", "--root --log-stderr", "XSCREENSAVER_WINDOW=" + HexWindowId(host), host},
        {"root window", "--root --log-stderr", "", DefaultRootWindow(x.display())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        BackgroundSaver saver(sandbox, c.arguments, XEnvironment(x) + " " + c.environment);
        ASSERT_EQ(WaitUntilCovered(x.display(), c.shows), "") << saver.Output();
        RecordFirstPicture(c.name, start);
        EXPECT_TRUE(Animates(x.display(), c.shows)) << saver.Output();
        EXPECT_TRUE(saver.WaitFor("Error: Game may not display correctly in the current resolution settings"))
            << saver.Output();
        EXPECT_FALSE(ShowsAMessageBox(x.display()));
        StopLikeAHost(saver);
        // Out of the way of the next case's picture.
        if (c.shows == host) XUnmapWindow(x.display(), host);
        XSync(x.display(), False);
    }
}

// A host window turned to portrait while the saver runs: the saver follows.
TEST(SaverDesktopTest, HostWindowTurnedToPortraitKeepsDrawing) {
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    const Window host = x.MakeWindow(640, 360);
    BackgroundSaver saver(sandbox, "--window-id " + HexWindowId(host) + " --log-stderr", XEnvironment(x));
    ASSERT_EQ(WaitUntilCovered(x.display(), host), "") << saver.Output();
    XResizeWindow(x.display(), host, 360, 640);
    XSync(x.display(), False);
    ASSERT_TRUE(saver.WaitFor("Display mode:  360x  640")) << saver.Output();
    EXPECT_EQ(WaitUntilCovered(x.display(), host), "") << saver.Output();
    EXPECT_TRUE(Animates(x.display(), host));
    EXPECT_FALSE(ShowsAMessageBox(x.display()));
    StopLikeAHost(saver);
}

// A game folder without its configuration, as a daemon runs the saver: the
// demo shows instead of a black screen, and the log says why.
TEST(SaverDesktopTest, BrokenGameInAHostWindowShowsTheDemo) {
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    std::filesystem::remove(sandbox.GamePath() + "/assets/config.json");
    const Window host = x.MakeWindow(640, 360);
    for (const std::string& game : std::vector<std::string>{sandbox.GamePath(), "/no/such/game"}) {
        SCOPED_TRACE(game);
        BackgroundSaver saver(sandbox, "--game-dir '" + game + "' --root --log-stderr",
                              XEnvironment(x) + " XSCREENSAVER_WINDOW=" + HexWindowId(host));
        ASSERT_TRUE(saver.WaitFor("[scr] evening sky started")) << saver.Output();
        EXPECT_EQ(WaitUntilCovered(x.display(), host), "") << saver.Output();
        EXPECT_NE(saver.Output().find("showing the demo instead"), std::string::npos) << saver.Output();
        EXPECT_NE(saver.Output().find(game), std::string::npos) << "the log names the folder";
        EXPECT_FALSE(ShowsAMessageBox(x.display()));
        StopLikeAHost(saver);
    }
}

// Two X servers of one user (two seats, a nested server): the first client
// of each gets the same window ids. A saver in each, for the same window
// id, must not take the other for a running instance.
TEST(SaverDesktopTest, TwoXServersWithTheSameWindowIdsBothDraw) {
    PrivateXServer first(640, 360);
    REQUIRE_X_SERVER(first);
    PrivateXServer second(640, 360);
    REQUIRE_X_SERVER(second);
    const Window a = first.MakeWindow(640, 360);
    const Window b = second.MakeWindow(640, 360);
    ASSERT_EQ(a, b) << "each test client is its server's first, so their ids coincide";
    const SaverSandbox sandbox; // one lock folder for both, as for one user
    BackgroundSaver one(sandbox, "--window-id " + HexWindowId(a) + " --log-stderr", XEnvironment(first));
    ASSERT_TRUE(one.WaitFor("RunEventLoop")) << one.Output();
    BackgroundSaver other(sandbox, "--window-id " + HexWindowId(b) + " --log-stderr", XEnvironment(second));
    ASSERT_TRUE(other.WaitFor("RunEventLoop")) << other.Output();
    EXPECT_EQ(WaitUntilCovered(first.display(), a), "") << one.Output();
    EXPECT_EQ(WaitUntilCovered(second.display(), b), "") << other.Output();
    EXPECT_EQ(other.Output().find("another instance"), std::string::npos) << other.Output();
    StopLikeAHost(one);
    StopLikeAHost(other);
}

// In a window of its own ("/s") the saver still shows the warning in a box,
// as designed; a stop while the box waits for a click ends both.
TEST(SaverDesktopTest, MessageBoxOfItsOwnWindowEndsWithTheSaver) {
    PrivateXServer x(720, 1280);
    REQUIRE_X_SERVER(x);
    const SaverSandbox sandbox;
    BackgroundSaver saver(sandbox, "/s --log-stderr", XEnvironment(x));
    const int group = saver.Pid();
    const auto end = Clock::now() + std::chrono::milliseconds(kPictureWaitMs);
    while (!ShowsAMessageBox(x.display()) && Clock::now() < end) {
        // Without the X core fonts SDL cannot draw a box and says so on stderr.
        if (saver.WaitFor("may not display correctly", 50) && !ShowsAMessageBox(x.display()) &&
            saver.Output().find("Error\nGame may not display") != std::string::npos)
            GTEST_SKIP() << "no X core fonts (xfonts-base): SDL shows no message box";
    }
    ASSERT_TRUE(ShowsAMessageBox(x.display())) << saver.Output();
    saver.Signal(SIGTERM);
    saver.Wait(kPictureWaitMs);
    EXPECT_FALSE(saver.TimedOut()) << saver.Output();
    EXPECT_TRUE(GroupEndsWithin(group, kSaverExitLimitMs)) << "the message box outlived the saver";
    const auto gone = Clock::now() + std::chrono::milliseconds(kPictureWaitMs);
    while (ShowsAMessageBox(x.display()) && Clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ShowsAMessageBox(x.display())) << "the box is still on the screen";
}

} // namespace
