#include "platform/sdl/qV_HostWindow.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Xlib ends the process on an error by default; a host window may vanish at
// any time, so the calls here run under a handler that only notes it.
bool g_xError = false;

int NoteXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

// For the whole run inside a host's window: SDL's own requests may name the
// host's window after it is gone. That must end the saver cleanly, not
// through Xlib's default handler, which exits the process.
unsigned long g_hostWindow = 0;
bool g_hostLost = false;
Display* g_hostDisplay = nullptr; // SDL's connection, between teardown steps
int g_otherErrors = 0;
constexpr int kMaxLoggedXErrors = 5;

int KeepRunningOnXError(Display*, XErrorEvent* event) {
    if (event->resourceid == g_hostWindow) {
        g_hostLost = true;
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

bool WindowSize(Display* display, Window window, int& width, int& height) {
    XErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    if (trap.Failed() || !ok || attributes.width <= 0 || attributes.height <= 0) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

bool qV_QueryHostWindowSize(unsigned long hostWindow, int& width, int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool ok = WindowSize(display, static_cast<Window>(hostWindow), width, height);
    XCloseDisplay(display);
    return ok;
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
    g_hostWindow = hostWindow;
    g_hostLost = false;
    XSetErrorHandler(KeepRunningOnXError);
    Log("Quovix: drawing inside the window 0x%lx (%d x %d).", hostWindow, width, height);
    return true;
}

bool qV_HostWindowSize(SDL_Window* window, unsigned long hostWindow, int& width, int& height) {
    if (g_hostLost && hostWindow == g_hostWindow) return false;
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return false;
    if (WindowSize(info.info.x11.display, static_cast<Window>(hostWindow), width, height)) return true;
    if (hostWindow == g_hostWindow) g_hostLost = true;
    return false;
}

void qV_PrepareHostChildTeardown(SDL_Window* window) {
    if (g_hostWindow == 0) return;
    XSetErrorHandler(KeepRunningOnXError);
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return;
    g_hostDisplay = info.info.x11.display;
    if (!g_hostLost) return;
    // Hiding a window waits for its UnmapNotify, which a destroyed window
    // never sends again.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = info.info.x11.display;
    unmap.xunmap.event = info.info.x11.window;
    unmap.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmap);
}

void qV_SettleHostChildTeardown() {
    if (!g_hostDisplay) return;
    XSetErrorHandler(KeepRunningOnXError);
    XSync(g_hostDisplay, False);
    g_hostDisplay = nullptr;
}
