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
constexpr int kStartMs = 10000;

} // namespace

bool PrivateXServer::Installed() {
    return access(kXvfb, X_OK) == 0;
}

namespace {
// The display number Xvfb wrote out: a line of digits only. Its warnings
// (a socket another server took first, which it then skips) come on the
// same pipe and are not it.
std::string DisplayNumberLine(const std::string& output) {
    size_t begin = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', begin)) {
        const std::string line = output.substr(begin, end - begin);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return line;
        begin = end + 1;
    }
    return {};
}
} // namespace

PrivateXServer::PrivateXServer(int width, int height) {
    if (!Installed()) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server picks a free display number itself and writes it out. Two
    // servers starting at once can still race for one number and the loser
    // gives up: start again then.
    for (int attempt = 0; attempt < 3 && !display_; ++attempt) {
        server_ = std::make_unique<BackgroundSaver>(std::string("exec ") + kXvfb +
                                                    " -displayfd 1 -screen 0 " + screen + " -nolisten tcp");
        server_->WaitUntil([](const std::string& output) { return !DisplayNumberLine(output).empty(); },
                           kStartMs);
        const std::string number = DisplayNumberLine(server_->Output());
        if (number.empty()) continue;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
}

PrivateXServer::~PrivateXServer() {
    if (display_) XCloseDisplay(display_);
    server_.reset();
}

Window PrivateXServer::MakeWindow(int width, int height, int x, int y) {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    // Placed where asked even without a window manager.
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, window, CWOverrideRedirect, &attributes);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
}

bool ReadWindowPicture(Display* display, Window window, XPicture& picture) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    // Only what is on the screen can be read back.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int left = std::max(0, -rootX), top = std::max(0, -rootY);
    const int right = std::min(attributes.width, screenWidth - rootX);
    const int bottom = std::min(attributes.height, screenHeight - rootY);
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
        if (picture.At(probe.x, probe.y) != 0) continue;
        if (!black.empty()) black += " ";
        black += probe.name;
    }
    return black;
}

double ChangedShare(const XPicture& a, const XPicture& b) {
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
        if (ReadWindowPicture(display, window, after) && ChangedShare(before, after) > 0.0) return true;
    }
    return false;
}

std::string HexWindowId(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", window);
    return text;
}
