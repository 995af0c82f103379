/*
 * Starts private X servers as child processes, connects to them and reads window pixels back for
 * checks. Start picks a display number and launches the server with -displayfd, so it prints the
 * number once it accepts clients. It polls the output for that line and only then opens the
 * display; a failed attempt drops the process and tries another number. TwoHeads first starts an
 * outer Xvfb, then an Xephyr shown inside it. The free functions read a window's on-screen part,
 * probe it for black, compare pictures and list mapped top-level windows by name.
 */
#include "support/PrivateXServer.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr char kXephyr[] = "/usr/bin/Xephyr";
// How long one server may take to print its display number before that attempt is abandoned.
constexpr int kStartMs = 10000;
// After this many numbers Start gives up, leaving no display.
constexpr int kAttempts = 20;
// Together these keep display numbers within 100 to 899.
constexpr int kFirstDisplay = 100;
constexpr int kDisplays = 800;
// Servers this process started or tried, so the next one tries other numbers.
int g_started = 0;

} // namespace

bool PrivateXServer::Installed() {
    return access(kXvfb, X_OK) == 0;
}

bool PrivateXServer::NestedInstalled() {
    return access(kXephyr, X_OK) == 0;
}

// Without Xvfb nothing starts and display() stays null.
PrivateXServer::PrivateXServer(int width, int height) {
    if (!Installed()) return;
    Start(kXvfb, "-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x24");
}

std::unique_ptr<PrivateXServer> PrivateXServer::TwoScreens(int width, int height) {
    // The private constructor starts nothing; Start then runs one Xvfb with screens 0 and 1.
    std::unique_ptr<PrivateXServer> server(new PrivateXServer(Nested{}));
    if (!Installed()) return server;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server->Start(kXvfb, "-screen 0 " + screen + " -screen 1 " + screen);
    return server;
}

std::unique_ptr<PrivateXServer> PrivateXServer::TwoHeads(int headWidth, int headHeight) {
    std::unique_ptr<PrivateXServer> nested(new PrivateXServer(Nested{}));
    if (!Installed() || !NestedInstalled()) return nested;
    // The outer server only has to hold the nested one's two windows.
    nested->outer_ = std::make_unique<PrivateXServer>(2 * headWidth, headHeight);
    // If the outer server failed, the nested one is returned unstarted.
    if (!nested->outer_->display()) return nested;
    const std::string head = "-screen " + std::to_string(headWidth) + "x" + std::to_string(headHeight);
    // +xinerama joins the two -screen windows into one screen with two heads.
    nested->Start(kXephyr, "+xinerama " + head + " " + head);
    return nested;
}

void PrivateXServer::Start(const std::string& program, const std::string& arguments) {
    // Tests start servers side by side: each tries display numbers of its
    // own first, and the next ones when another server holds a number.
    for (int attempt = 0; attempt < kAttempts && !display_; ++attempt) {
        // Mixes the process id with a per-process counter: with pid 1000 the first try is 100 +
        // 7000 % 800 = 700, the next 713. The counter grows on every try, skipped ones included,
        // so a later server in this process starts at another number.
        const int number = kFirstDisplay + (getpid() * 7 + (g_started++) * 13) % kDisplays;
        // A lock file means another server holds the number.
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;
        const std::string name = ":" + std::to_string(number);
        // With -displayfd the server writes its number once it accepts clients.
        // A nested server shows in the outer one.
        const std::string where = outer_ ? "DISPLAY=" + outer_->Name() + " " : "";
        server_ = std::make_unique<BackgroundSaver>("exec env " + where + program + " " + name +
                                                    " -displayfd 1 " + arguments + " -nolisten tcp");
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
        // The number on a line of its own; prefixing the output with a line feed lets it match at
        // the very start, but not inside a longer number.
        const std::string ready = "\n" + std::to_string(number) + "\n";
        while (std::chrono::steady_clock::now() < end) {
            const std::string output = "\n" + server_->Output();
            if (output.find(ready) != std::string::npos) break;
            if (output.find("Fatal server error") != std::string::npos) break;
            // Serves as a pause of up to 50 ms that also collects new output; the loop ends on the
            // ready line, a fatal error or the deadline.
            server_->WaitFor("\x01", 50); // reads what there is
        }
        // Checked again because the loop also ends on an error or the deadline.
        if (("\n" + server_->Output()).find(ready) != std::string::npos)
            display_ = XOpenDisplay(name.c_str());
        // On a failed connection the process is dropped, ending it before the next number is
        // tried.
        if (display_)
            name_ = name;
        else
            server_.reset();
    }
}

std::string PrivateXServer::Output() const {
    // The outer server's output comes first.
    return (outer_ ? outer_->Output() : std::string()) + (server_ ? server_->Output() : std::string());
}

PrivateXServer::~PrivateXServer() {
    // The connection is closed before the server process stops; outer_, declared first, is
    // destroyed after both.
    if (display_) XCloseDisplay(display_);
    server_.reset();
}

Window PrivateXServer::MakeWindow(int width, int height, int x, int y, int screen) {
    const Window window =
        XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    // Placed where asked even without a window manager.
    XSetWindowAttributes attributes;
    // override_redirect keeps a window manager from moving or decorating the window.
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, window, CWOverrideRedirect, &attributes);
    XMapWindow(display_, window);
    // Waits until the server has handled the mapping, so a read right after sees the window.
    XSync(display_, False);
    return window;
}

bool ReadWindowPicture(Display* display, Window window, XPicture& picture) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    // Only what is on the window's screen can be read back.
    const int screenWidth = WidthOfScreen(attributes.screen);
    const int screenHeight = HeightOfScreen(attributes.screen);
    // Clips to the screen: a 100-wide window at rootX -20 on a 1280-wide screen gives left 20 and
    // right 100, so 80 columns are read.
    const int left = std::max(0, -rootX), top = std::max(0, -rootY);
    const int right = std::min(attributes.width, screenWidth - rootX);
    const int bottom = std::min(attributes.height, screenHeight - rootY);
    // A window wholly off its screen gives no picture.
    if (right <= left || bottom <= top) return false;
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image) return false;
    picture.width = right - left;
    picture.height = bottom - top;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return true;
}

std::string BlackCorners(const XPicture& picture) {
    if (picture.width < 3 || picture.height < 3) return "no picture";
    // Probes sit one pixel in from each edge, so a picture needs at least 3 x 3.
    const int r = picture.width - 2, b = picture.height - 2;
    const struct {
        const char* name;
        int x, y;
    } probes[] = {{"top-left", 1, 1},
                  {"top-right", r, 1},
                  {"bottom-left", 1, b},
                  {"bottom-right", r, b},
                  {"centre", picture.width / 2, picture.height / 2}};
    std::string black;
    for (const auto& probe : probes) {
        // Only an exact 0 counts as black; any other value passes.
        if (picture.At(probe.x, probe.y) != 0) continue;
        if (!black.empty()) black += " ";
        black += probe.name;
    }
    return black;
}

double ChangedShare(const XPicture& a, const XPicture& b) {
    // Different sizes or an empty picture give 0, as if nothing changed.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i];
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

std::string WaitUntilCovered(Display* display, Window window, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string black = "no picture";
    while (std::chrono::steady_clock::now() < end) {
        XPicture picture;
        black = ReadWindowPicture(display, window, picture) ? BlackCorners(picture) : "no picture";
        // Polls every 50 ms and returns as soon as no probe is black; otherwise it returns the
        // last read's black probes.
        if (black.empty()) return black;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return black;
}

bool Animates(Display* display, Window window, int timeoutMs) {
    XPicture before, after;
    if (!ReadWindowPicture(display, window, before)) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Each read is compared with the first, so any pixel that differs from the start counts as
        // movement.
        if (ReadWindowPicture(display, window, after) && ChangedShare(before, after) > 0.0) return true;
    }
    return false;
}

std::string HexWindowId(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", window);
    return text;
}

namespace {
// WM_NAME in whatever encoding the window set it (SDL writes UTF-8, which
// XFetchName does not return); the captions looked for are plain ASCII.
std::string WindowName(Display* display, Window window) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value) return {};
    // The text is nitems bytes long; the buffer Xlib allocated is freed once it is copied.
    std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return text;
}
} // namespace

std::vector<std::string> MappedTopLevelNames(Display* display) {
    std::vector<std::string> names;
    for (int screen = 0; screen < ScreenCount(display); ++screen) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // Only direct children of each screen's root are listed.
        if (!XQueryTree(display, RootWindow(display, screen), &root, &parent, &children, &count)) continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Only viewable windows count; one without a name adds an empty string.
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                names.push_back(WindowName(display, children[i]));
        }
        if (children) XFree(children);
    }
    return names;
}

bool ShowsAMessageBox(Display* display) {
    const std::vector<std::string> names = MappedTopLevelNames(display);
    // The caption must match exactly.
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name == "Error" || name == "Loading Error"; });
}
