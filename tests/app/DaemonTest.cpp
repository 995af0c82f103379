// The installed way of running the saver: under the real screen-saver
// daemons, XScreenSaver and XSecureLock, on a private Xvfb server. Each test
// is skipped only where its daemon (or Xvfb) is not installed. Select them
// with the test name prefix "DaemonTest".

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <unistd.h>

// Last: it brings Xlib, whose macros break the headers above.
#include "support/PrivateXServer.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Bounded waits for the daemons' own steps.
constexpr int kDaemonStepMs = 20000;
constexpr int kCommandMs = 10000;

// Stop rounds: enough to catch a saver that loses the race between the
// signal and its host's window going. Sanitizer builds take seconds to
// start a saver, so they do fewer, as memory errors and leaks show in any
// round; the race is the optimised build's to catch.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStopRounds = 5;
#else
constexpr int kStopRounds = 20;
#endif

bool Installed(const char* program) {
    return access(program, X_OK) == 0;
}

// What a daemon needs around it: a home with its settings, a runtime folder,
// and a copy of the program with its content that the daemon's user can
// run. XScreenSaver refuses to start savers as root, so when the tests run
// as root the daemons run as "nobody".
class DaemonSandbox {
  public:
    explicit DaemonSandbox(const PrivateXServer& x) : display_(x.Name()) {
        fs::create_directories(Home());
        fs::create_directories(Runtime());
        fs::create_directories(Program().parent_path());
        fs::copy_file(SaverProgramPath(), Program());
        fs::copy(fs::path(SaverProgramPath()).parent_path() / "assets", Program().parent_path() / "assets",
                 fs::copy_options::recursive);
        // The other scenes, each a saver of its own: links named after them,
        // as the installation makes them.
        fs::copy(fs::path(SaverProgramPath()).parent_path() / "scenes", Program().parent_path() / "scenes",
                 fs::copy_options::recursive);
        for (const char* scene : {"harbour", "snowfall"})
            for (const std::string& link :
                 {std::string("quovix-") + scene, std::string("saver_quovix_") + scene})
                fs::create_symlink(Program().filename(), Program().parent_path() / link);
        fs::permissions(Runtime(), fs::perms::owner_all);
    }

    fs::path Home() const { return base_.Path() / "home"; }
    fs::path Runtime() const { return base_.Path() / "runtime"; }
    fs::path Program() const { return base_.Path() / "program" / "quovix-saver"; }
    // The program under another name (a scene's link).
    fs::path Saver(const std::string& name) const { return Program().parent_path() / name; }

    // Hands everything to the daemon's user; call after writing settings.
    void HandOver() const {
        if (geteuid() != 0) return;
        ASSERT_EQ(RunCommand("chown -R nobody:nogroup '" + base_.Path().string() + "'").exitCode, 0);
        fs::permissions(base_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    // `command` as the daemon's user, in the daemon's environment.
    std::string AsUser(const std::string& command) const {
        const std::string user =
            geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
        // exec: signals to the started program reach the daemon itself.
        return "exec " + user + "env HOME='" + Home().string() + "' XDG_RUNTIME_DIR='" + Runtime().string() +
               "' DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 " + command;
    }

    // Runs a daemon's command-line tool, retrying while its daemon is still
    // starting up; answers whether it succeeded.
    bool Command(const std::string& command, std::string& output) const {
        const auto end = Clock::now() + std::chrono::milliseconds(kDaemonStepMs);
        for (;;) {
            const SaverRun run = RunCommand(AsUser(command), kCommandMs);
            output = run.output;
            if (run.exitCode == 0) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

  private:
    TempFolder base_;
    std::string display_;
};

// The host windows the savers report drawing in, in order of appearance.
std::vector<Window> HostWindows(const std::string& output) {
    std::vector<Window> windows;
    const std::regex pattern("drawing inside the window (0x[0-9a-f]+)");
    for (std::sregex_iterator it(output.begin(), output.end(), pattern), end; it != end; ++it)
        windows.push_back(static_cast<Window>(std::stoul((*it)[1].str(), nullptr, 16)));
    return windows;
}

// Whether a sanitizer build of the saver reported a memory error, a leak or
// undefined behaviour; the daemons pass the savers' stderr on to their own.
bool HasSanitizerReport(const std::string& output) {
    return std::regex_search(output, std::regex("(ERROR|SUMMARY): [A-Za-z]*Sanitizer"));
}

// Waits until no process runs the program any more; answers whether that
// happened within the time.
bool GoneWithin(const fs::path& program, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ProcessesOf(program.string()).empty()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// How often `text` occurs in `output`.
int Occurrences(const std::string& output, const std::string& text) {
    int found = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++found;
    return found;
}

// Waits until `text` has appeared `n` times in the program's output.
bool WaitForNth(BackgroundSaver& program, const std::string& text, int n) {
    return program.WaitUntil([&](const std::string& output) { return Occurrences(output, text) >= n; },
                             kDaemonStepMs);
}

// Settings that select only our saver, started on demand and stopped at
// once (no fading, no lock). XScreenSaver runs savers at nice 10 by default:
// beside a parallel test run that starves them for seconds, so here they
// run at the priority XSecureLock and the tests' own processes have.
void WriteXScreenSaverSettings(const DaemonSandbox& sandbox, const std::string& hack) {
    std::ofstream(sandbox.Home() / ".xscreensaver")
        << "timeout:\t0:30:00\n"
           "nice:\t0\n"
           "cycle:\t0:00:00\n"
           "lock:\tFalse\n"
           "fade:\tFalse\n"
           "unfade:\tFalse\n"
           "splash:\tFalse\n"
           "dpmsEnabled:\tFalse\n"
           "mode:\tone\n"
           "selected:\t0\n"
           "programs:\tGL: \"Quovix\" "
        << sandbox.Saver(hack).string() << " --root --log-stderr \\n\n";
}

// XScreenSaver's log line as it sends a saver SIGTERM; it destroys the
// saver's window right after.
constexpr char kXScreenSaverStops[] = ": killing pid ";

// Activates and deactivates XScreenSaver `rounds` times. Each time it runs
// one saver per monitor in a window of its own; each saver shows the scene
// there, and all are gone within the limit once the daemon stops them. The
// pictures are read in every round, so the stop comes once the first frame
// is on the screen, as when a user comes back; the first round also checks
// that the scene moves. `hack` names the saver (the program, or a scene's
// link) and `startLine` is what its scene logs once it runs.
void ActivateAndDeactivate(const PrivateXServer& x, int monitors, int rounds,
                           const std::string& hack = "quovix-saver",
                           const std::string& startLine = "[scr] evening sky started") {
    const DaemonSandbox sandbox(x);
    WriteXScreenSaverSettings(sandbox, hack);
    sandbox.HandOver();
    BackgroundSaver daemon(sandbox.AsUser("xscreensaver -no-splash -verbose"));

    int hung = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t seen = daemon.Output().size(); // output of earlier rounds
        const int started = monitors * (round + 1);
        std::string said;
        ASSERT_TRUE(sandbox.Command("xscreensaver-command -activate", said)) << said << daemon.Output();
        ASSERT_TRUE(WaitForNth(daemon, "RunEventLoop", started)) << daemon.Output();
        ASSERT_TRUE(WaitForNth(daemon, startLine, started)) << "the scene the saver is named for\n"
                                                            << daemon.Output();
        const std::vector<Window> hosts = HostWindows(daemon.Output().substr(seen));
        ASSERT_EQ(hosts.size(), static_cast<size_t>(monitors)) << daemon.Output();
        ASSERT_EQ(ProcessesOf(sandbox.Program().string()).size(), static_cast<size_t>(monitors));
        for (const Window host : hosts) {
            // Each host's window shows the scene to its corners.
            ASSERT_EQ(WaitUntilCovered(x.display(), host), "") << HexWindowId(host) << "\n"
                                                               << daemon.Output();
            if (round == 0) {
                EXPECT_TRUE(Animates(x.display(), host)) << HexWindowId(host);
            }
        }
        EXPECT_FALSE(ShowsAMessageBox(x.display()));

        ASSERT_TRUE(sandbox.Command("xscreensaver-command -deactivate", said)) << said;
        // From the moment the savers have the signal, they have a second.
        ASSERT_TRUE(WaitForNth(daemon, kXScreenSaverStops, started)) << daemon.Output();
        if (!GoneWithin(sandbox.Program(), kSaverExitLimitMs)) ++hung;
        // Each left through its orderly shutdown, not the watchdog's exit.
        EXPECT_TRUE(WaitForNth(daemon, "quitting on a termination signal", started)) << daemon.Output();
        EXPECT_EQ(daemon.Output().find("leaving at once"), std::string::npos) << daemon.Output();
        ASSERT_TRUE(GoneWithin(sandbox.Program(), kDaemonStepMs)) << "a saver never ends";
    }
    EXPECT_EQ(hung, 0) << "savers still running " << kSaverExitLimitMs << " ms after the stop\n"
                       << daemon.Output();
    EXPECT_TRUE(fs::is_empty(sandbox.Runtime())) << "lock files left behind";
    daemon.Stop(SIGTERM, kDaemonStepMs); // collects the last saver's last words
    EXPECT_FALSE(HasSanitizerReport(daemon.Output())) << daemon.Output();
}

TEST(DaemonTest, XScreenSaverShowsTheSaverAndStopsItAtOnce) {
    if (!Installed("/usr/bin/xscreensaver")) GTEST_SKIP() << "XScreenSaver is not installed";
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    ActivateAndDeactivate(x, 1, kStopRounds);
}

// Two monitors side by side: XScreenSaver covers each with a window of its
// own and runs a saver in each.
TEST(DaemonTest, XScreenSaverOnTwoMonitorsRunsASaverOnEach) {
    if (!Installed("/usr/bin/xscreensaver")) GTEST_SKIP() << "XScreenSaver is not installed";
    const std::unique_ptr<PrivateXServer> x = PrivateXServer::TwoHeads(640, 360);
    REQUIRE_TWO_HEAD_X_SERVER(x);
    // Each round starts two savers, and the single-monitor test has done
    // the many rounds already.
    constexpr int kTwoMonitorRounds = 5;
    ActivateAndDeactivate(*x, 2, kTwoMonitorRounds);
}

// One X screen per monitor (no Xinerama): XScreenSaver runs a saver on each
// screen, naming that screen in its DISPLAY.
TEST(DaemonTest, XScreenSaverOnTwoXScreensRunsASaverOnEach) {
    if (!Installed("/usr/bin/xscreensaver")) GTEST_SKIP() << "XScreenSaver is not installed";
    const std::unique_ptr<PrivateXServer> x = PrivateXServer::TwoScreens(640, 360);
    REQUIRE_X_SERVER(*x);
    constexpr int kTwoScreenRounds = 3;
    ActivateAndDeactivate(*x, 2, kTwoScreenRounds);
}

// A portrait monitor: the layout's warning is a log line, never a message
// box that would block the saver inside the daemon's window.
TEST(DaemonTest, XScreenSaverOnAPortraitMonitorShowsTheSaver) {
    if (!Installed("/usr/bin/xscreensaver")) GTEST_SKIP() << "XScreenSaver is not installed";
    PrivateXServer x(720, 1280);
    REQUIRE_X_SERVER(x);
    constexpr int kPortraitRounds = 3;
    ActivateAndDeactivate(x, 1, kPortraitRounds);
}

// XSecureLock needs no password prompt until a key is pressed, so it can
// run here: it starts the saver in its window and, when the lock ends,
// stops it with SIGTERM and takes the window.
// `lockSaver` names the saver: the program, or a scene's link, run through
// a small script that adds "--log-stderr" so that its scene's `startLine`
// shows in the locker's output.
void LockAndUnlock(const PrivateXServer& x, int rounds, const std::string& lockSaver = "quovix-saver",
                   const std::string& startLine = "") {
    const DaemonSandbox sandbox(x);
    std::string saver = sandbox.Program().string();
    if (!startLine.empty()) {
        saver = (sandbox.Home() / "saver.sh").string();
        std::ofstream(saver) << "#!/bin/sh\nexec '" << sandbox.Saver(lockSaver).string()
                             << "' --log-stderr\n";
        fs::permissions(saver, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    sandbox.HandOver();
    const Window root = DefaultRootWindow(x.display());

    int hung = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Black again, so the picture read below is this round's.
        XSetWindowBackground(x.display(), root, BlackPixel(x.display(), DefaultScreen(x.display())));
        XClearWindow(x.display(), root);
        XSync(x.display(), False);
        BackgroundSaver locker(
            sandbox.AsUser("XSECURELOCK_NO_COMPOSITE=1 XSECURELOCK_SAVER='" + saver + "' xsecurelock"));
        const auto end = Clock::now() + std::chrono::milliseconds(kDaemonStepMs);
        while (ProcessesOf(sandbox.Program().string()).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ProcessesOf(sandbox.Program().string()).size(), 1u) << locker.Output();
        // XSecureLock covers the screen with its window; the saver's picture
        // fills it.
        ASSERT_EQ(WaitUntilCovered(x.display(), root), "") << locker.Output();
        if (round == 0) {
            EXPECT_TRUE(Animates(x.display(), root));
        }
        EXPECT_FALSE(ShowsAMessageBox(x.display()));

        locker.Signal(SIGTERM);
        if (!GoneWithin(sandbox.Program(), kSaverExitLimitMs)) ++hung;
        ASSERT_TRUE(GoneWithin(sandbox.Program(), kDaemonStepMs)) << "the saver never ends";
        // The locker ends by its own SIGTERM again once it has cleaned up.
        // Its output holds the saver's stderr, all written by now.
        locker.Wait(kDaemonStepMs);
        EXPECT_FALSE(locker.TimedOut()) << locker.Output();
        if (!startLine.empty()) {
            EXPECT_NE(locker.Output().find(startLine), std::string::npos)
                << "the scene the saver is named for\n"
                << locker.Output();
        }
        EXPECT_EQ(locker.Output().find("leaving at once"), std::string::npos) << locker.Output();
        EXPECT_FALSE(HasSanitizerReport(locker.Output())) << locker.Output();
    }
    EXPECT_EQ(hung, 0) << "savers still running " << kSaverExitLimitMs << " ms after the stop";
    EXPECT_TRUE(fs::is_empty(sandbox.Runtime())) << "lock files left behind";
}

TEST(DaemonTest, XSecureLockShowsTheSaverAndStopsItAtOnce) {
    if (!Installed("/usr/bin/xsecurelock")) GTEST_SKIP() << "XSecureLock is not installed";
    PrivateXServer x(1280, 720);
    REQUIRE_X_SERVER(x);
    LockAndUnlock(x, kStopRounds);
}

// The lock screen of a portrait monitor shows the scene, not black.
TEST(DaemonTest, XSecureLockOnAPortraitMonitorShowsTheSaver) {
    if (!Installed("/usr/bin/xsecurelock")) GTEST_SKIP() << "XSecureLock is not installed";
    PrivateXServer x(720, 1280);
    REQUIRE_X_SERVER(x);
    constexpr int kPortraitRounds = 3;
    LockAndUnlock(x, kPortraitRounds);
}

// Each scene is a saver of its own for both daemons: the name the daemon
// runs the program by shows its scene.
struct SceneSaverCase {
    const char* hack;      // XScreenSaver's name
    const char* lockSaver; // XSecureLock's
    const char* startLine;
};
constexpr SceneSaverCase kSceneSavers[] = {
    {"quovix-harbour", "saver_quovix_harbour", "[scr] harbour lights started"},
    {"quovix-snowfall", "saver_quovix_snowfall", "[scr] snowfall started"},
};
constexpr int kSceneRounds = 3;

TEST(DaemonTest, XScreenSaverShowsEachSceneUnderItsOwnName) {
    if (!Installed("/usr/bin/xscreensaver")) GTEST_SKIP() << "XScreenSaver is not installed";
    for (const SceneSaverCase& scene : kSceneSavers) {
        SCOPED_TRACE(scene.hack);
        PrivateXServer x(1280, 720);
        REQUIRE_X_SERVER(x);
        ActivateAndDeactivate(x, 1, kSceneRounds, scene.hack, scene.startLine);
    }
}

TEST(DaemonTest, XSecureLockShowsEachSceneUnderItsOwnName) {
    if (!Installed("/usr/bin/xsecurelock")) GTEST_SKIP() << "XSecureLock is not installed";
    for (const SceneSaverCase& scene : kSceneSavers) {
        SCOPED_TRACE(scene.lockSaver);
        PrivateXServer x(1280, 720);
        REQUIRE_X_SERVER(x);
        LockAndUnlock(x, kSceneRounds, scene.lockSaver, scene.startLine);
    }
}

} // namespace
