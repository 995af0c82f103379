#include "platform/sdl/qV_HostWindow.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace {

// Xlib ends the process on an error by default; a host window may vanish at
// any time, so the calls here run under a handler that only notes it.
bool g_xError = false;

int NoteXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

// For the whole run inside a host's window: SDL's own requests may name the
// host's window (or our child of it) after it is gone. That must end the
// saver cleanly, not through Xlib's default handler, which exits the process.
unsigned long g_hostWindow = 0;
unsigned long g_childWindow = 0;
bool g_hostLost = false;
Display* g_hostDisplay = nullptr; // SDL's connection, between teardown steps
int g_otherErrors = 0;
constexpr int kMaxLoggedXErrors = 5;

int KeepRunningOnXError(Display*, XErrorEvent* event) {
    if (g_hostWindow != 0 && event->resourceid == g_hostWindow) {
        g_hostLost = true;
    } else if (g_childWindow != 0 && event->resourceid == g_childWindow) {
        // Our window went with the host's.
    } else if (++g_otherErrors <= kMaxLoggedXErrors) {
        Log("Warning: X error %d (request %d) on resource 0x%lx.", event->error_code, event->request_code,
            static_cast<unsigned long>(event->resourceid));
    }
    return 0;
}

class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        g_xError = false;
        previous_ = XSetErrorHandler(NoteXError);
    }
    ~XErrorTrap() { XSetErrorHandler(previous_); }
    // Waits for the server's answers to everything sent so far.
    bool Failed() {
        XSync(display_, False);
        return g_xError;
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

bool WindowGeometry(Display* display, Window window, Geometry& out) {
    XErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    if (trap.Failed() || !ok || attributes.width <= 0 || attributes.height <= 0) return false;
    out = {attributes.x, attributes.y, attributes.width, attributes.height};
    return true;
}

bool WindowSize(Display* display, Window window, int& width, int& height) {
    Geometry geometry;
    if (!WindowGeometry(display, window, geometry)) return false;
    width = geometry.width;
    height = geometry.height;
    return true;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// Our window at the host's origin, at the host's size.
void PlaceChild(Display* display, Window child, int width, int height) {
    XErrorTrap trap(display);
    XMoveResizeWindow(display, child, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    (void)trap.Failed();
}

} // namespace

bool qV_QueryHostWindowSize(unsigned long hostWindow, int& width, int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool ok = WindowSize(display, static_cast<Window>(hostWindow), width, height);
    XCloseDisplay(display);
    return ok;
}

std::string qV_DisplayNameForScreen(const std::string& displayName, int screen) {
    // "host:display.screen": the screen follows the dot after the last colon
    // (a host name may hold dots and, for IPv6, colons).
    const size_t colon = displayName.rfind(':');
    if (colon == std::string::npos) return displayName;
    const size_t dot = displayName.find('.', colon);
    return displayName.substr(0, dot) + "." + std::to_string(screen);
}

void qV_FollowHostWindowScreen(unsigned long hostWindow) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int screen = -1;
    if (ScreenCount(display) > 1) {
        XErrorTrap trap(display);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, static_cast<Window>(hostWindow), &attributes) && !trap.Failed())
            screen = XScreenNumberOfScreen(attributes.screen);
    }
    if (screen >= 0) {
        // SDL lists the screens' monitors through XRandR with screen 0's
        // first whatever the display name says, and makes its windows on
        // the first one listed; without XRandR it has just the named screen.
        const std::string name = qV_DisplayNameForScreen(DisplayString(display), screen);
        setenv("DISPLAY", name.c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
        Log("Quovix: the window 0x%lx is on X screen %d; using display %s.", hostWindow, screen,
            name.c_str());
    }
    XCloseDisplay(display);
}

void qV_KeepRunningOnXErrors() {
    XSetErrorHandler(KeepRunningOnXError);
}

bool qV_AdoptIntoHostWindow(SDL_Window* window, unsigned long hostWindow) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) {
        Log("Error. Drawing into the window 0x%lx needs the X11 video driver.", hostWindow);
        return false;
    }
    Display* display = info.info.x11.display;
    int width = 0, height = 0;
    if (!WindowSize(display, static_cast<Window>(hostWindow), width, height)) {
        Log("Error. The window 0x%lx does not exist.", hostWindow);
        return false;
    }
    bool failed = false;
    {
        XErrorTrap trap(display);
        XReparentWindow(display, info.info.x11.window, static_cast<Window>(hostWindow), 0, 0);
        failed = trap.Failed();
    }
    SDL_SetWindowSize(window, width, height);
    if (failed) {
        Log("Error. Could not place the saver inside the window 0x%lx.", hostWindow);
        return false;
    }
    PlaceChild(display, info.info.x11.window, width, height);
    g_hostWindow = hostWindow;
    g_childWindow = info.info.x11.window;
    g_hostLost = false;
    XSetErrorHandler(KeepRunningOnXError);
    Log("Quovix: drawing inside the window 0x%lx (%d x %d).", hostWindow, width, height);
    return true;
}

qV_HostFit qV_FitToHostWindow(SDL_Window* window, unsigned long hostWindow, int knownWidth, int knownHeight,
                              int& width, int& height) {
    if (g_hostLost && hostWindow == g_hostWindow) return qV_HostFit::Gone;
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return qV_HostFit::Gone;
    Display* display = info.info.x11.display;
    Geometry host;
    if (!WindowGeometry(display, static_cast<Window>(hostWindow), host)) {
        if (hostWindow == g_hostWindow) g_hostLost = true;
        return qV_HostFit::Gone;
    }
    width = host.width;
    height = host.height;
    if (width != knownWidth || height != knownHeight) return qV_HostFit::Resized;
    Geometry child;
    if (WindowGeometry(display, info.info.x11.window, child) &&
        (child.x != 0 || child.y != 0 || child.width != width || child.height != height))
        PlaceChild(display, info.info.x11.window, width, height);
    return qV_HostFit::Same;
}

void qV_PrepareHostChildTeardown(SDL_Window* window) {
    if (g_hostWindow == 0) return;
    XSetErrorHandler(KeepRunningOnXError);
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return;
    Display* display = info.info.x11.display;
    const Window child = info.info.x11.window;
    g_hostDisplay = display;
    // An unmapped window is one SDL does not hide, so it does not wait.
    XUnmapWindow(display, child);
    XSync(display, False);
    // Should the window vanish before SDL looks, SDL's question about it
    // fails and it may wait after all: this notice ends that wait.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = display;
    unmap.xunmap.event = child;
    unmap.xunmap.window = child;
    XPutBackEvent(display, &unmap);
}

void qV_SettleHostChildTeardown() {
    if (!g_hostDisplay) return;
    XSetErrorHandler(KeepRunningOnXError);
    XSync(g_hostDisplay, False);
    g_hostDisplay = nullptr;
}
