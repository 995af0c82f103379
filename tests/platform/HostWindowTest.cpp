// The saver inside a host's X11 window, as XScreenSaver and XSecureLock run
// it: on a private Xvfb server. Skipped where Xvfb is not installed; an
// installed Xvfb that does not start fails the test.

#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

// An Xvfb server on a free display number for the test's lifetime.
class PrivateXServer {
  public:
    PrivateXServer() {
        if (!Installed()) return;
        for (int number = 90 + getpid() % 50; number < 200 && !display_; ++number) {
            const std::string name = ":" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (access(lock.c_str(), F_OK) == 0) continue;
            pid_ = fork();
            if (pid_ == 0) {
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                      "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && !display_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                display_ = XOpenDisplay(name.c_str());
            }
            if (display_)
                name_ = name;
            else
                Kill();
        }
    }
    ~PrivateXServer() {
        if (display_) XCloseDisplay(display_);
        Kill();
    }
    static bool Installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }
    Display* display() const { return display_; }
    const std::string& Name() const { return name_; }

    // A mapped top-level window, like the one a saver host makes.
    Window MakeWindow(int width, int height) {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }

  private:
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    Display* display_ = nullptr;
    std::string name_;
};

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(window));
    return text;
}

TEST(HostWindowTest, OneSaverPerHostWindowFollowingItsSize) {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "no Xvfb";
    PrivateXServer x;
    ASSERT_NE(x.display(), nullptr) << "Xvfb is installed but did not start";
    const Window left = x.MakeWindow(640, 400);
    const Window right = x.MakeWindow(320, 240);
    const SaverSandbox sandbox;
    const std::string env = "DISPLAY=" + x.Name() + " SDL_VIDEODRIVER=x11";

    // The second monitor's saver runs beside the first.
    BackgroundSaver first(sandbox, "--root --log-stderr", env + " XSCREENSAVER_WINDOW=" + Hex(left));
    BackgroundSaver second(sandbox, "--window-id " + Hex(right) + " --log-stderr", env);
    ASSERT_TRUE(first.WaitFor("RunEventLoop")) << first.Output();
    ASSERT_TRUE(second.WaitFor("RunEventLoop")) << second.Output();
    EXPECT_NE(first.Output().find("drawing inside the window " + Hex(left) + " (640 x 400)"),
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
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "no Xvfb";
    PrivateXServer x;
    ASSERT_NE(x.display(), nullptr) << "Xvfb is installed but did not start";
    const Window host = x.MakeWindow(400, 300);
    const SaverSandbox sandbox;
    BackgroundSaver saver(sandbox, "--window-id " + Hex(host) + " --log-stderr",
                          "DISPLAY=" + x.Name() + " SDL_VIDEODRIVER=x11");
    ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
    XDestroyWindow(x.display(), host);
    XSync(x.display(), False);
    EXPECT_TRUE(saver.WaitFor("is gone; quitting")) << saver.Output();
    EXPECT_EQ(saver.Stop(SIGTERM), 0) << saver.Output();
}

} // namespace
