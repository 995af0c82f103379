#pragma once

// A private Xvfb server (or a two-monitor Xephyr inside one) for tests of
// the saver inside other programs' windows, and the pixel reads that check
// what it drew there.

#include "support/SaverProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break other headers.
#include <X11/Xlib.h>

class PrivateXServer {
  public:
    // Whether Xvfb is installed at all; when it is, a server that does not
    // start is a failure of the test, not a reason to skip it.
    static bool Installed();
    // Whether Xephyr, the nested server of TwoHeads, is installed.
    static bool NestedInstalled();

    PrivateXServer(int width = 1280, int height = 800);
    // One X screen per monitor (no Xinerama), as some multi-monitor desktops
    // run: two screens of width x height, 0 and 1.
    static std::unique_ptr<PrivateXServer> TwoScreens(int width, int height);
    // Two monitors side by side as screen-saver daemons see them: one X
    // screen of 2 x `headWidth` by `headHeight` with two Xinerama heads.
    // Xvfb has a single output whatever it is told, so this is a nested
    // Xephyr server showing inside a private Xvfb.
    static std::unique_ptr<PrivateXServer> TwoHeads(int headWidth, int headHeight);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    Display* display() const { return display_; }
    const std::string& Name() const { return name_; }
    // The server's own output (and its outer server's), for failure messages.
    std::string Output() const;

    // A mapped top-level window, like the one a saver host makes.
    Window MakeWindow(int width, int height, int x = 0, int y = 0, int screen = 0);

  private:
    struct Nested {};
    explicit PrivateXServer(Nested) {}
    // Starts `program` with its arguments on a free display number and
    // connects to it; leaves display_ empty when no server came up.
    void Start(const std::string& program, const std::string& arguments);

    // The server a nested one shows in; destroyed last.
    std::unique_ptr<PrivateXServer> outer_;
    std::unique_ptr<BackgroundSaver> server_;
    Display* display_ = nullptr;
    std::string name_;
};

// In a test: skips it where Xvfb is not installed, fails it where the server
// did not start.
#define REQUIRE_X_SERVER(x)                                                                                  \
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";                               \
    ASSERT_NE((x).display(), nullptr) << "Xvfb is installed but did not start: " << (x).Output()

// The same for the two-head server, given as a pointer.
#define REQUIRE_TWO_HEAD_X_SERVER(x)                                                                         \
    if (!PrivateXServer::Installed() || !PrivateXServer::NestedInstalled())                                  \
        GTEST_SKIP() << "Xvfb or Xephyr is not installed";                                                   \
    ASSERT_NE((x)->display(), nullptr) << "Xephyr is installed but did not start: " << (x)->Output()

// 0xRRGGBB pixels of the part of a window that is on the screen.
struct XPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

[[nodiscard]] bool ReadWindowPicture(Display* display, Window window, XPicture& picture);

// Which corners (and the centre) are pure black, e.g. "top-left bottom-right";
// empty when every one shows something.
std::string BlackCorners(const XPicture& picture);

// The share of pixels that differ between two pictures of the same size.
double ChangedShare(const XPicture& a, const XPicture& b);

// A saver that still runs this long after its host told it to stop counts
// as hung. Sanitizer builds run several times slower, give their watchdog
// 5 s instead of 1 s and check the whole heap for leaks as the program
// exits; tests check that the watchdog did not have to step in.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSaverExitLimitMs = 8000;
#else
constexpr int kSaverExitLimitMs = 1000;
#endif

// Bounded waits for a saver's picture to show up or follow its host.
constexpr int kPictureWaitMs = 15000;

// Waits until the window shows a picture in every corner; the corners still
// black when the time ran out, else empty.
std::string WaitUntilCovered(Display* display, Window window, int timeoutMs = kPictureWaitMs);

// Whether the window's picture changes within the time.
bool Animates(Display* display, Window window, int timeoutMs = kPictureWaitMs);

// The names of the mapped top-level windows, e.g. a message box's caption.
std::vector<std::string> MappedTopLevelNames(Display* display);

// Whether one of the saver's message boxes ("Error", "Loading Error") is on
// the screen.
bool ShowsAMessageBox(Display* display);

// "0x..." as saver hosts write window ids.
std::string HexWindowId(unsigned long window);
