/*
 * Checks, before SDL's video starts, whether the displays that the environment names actually
 * answer: X through a real XOpenDisplay, Wayland by connecting to its Unix socket.
 * qV_SelectReachableDisplay tries X first and then Wayland, and pins SDL's video driver hint to
 * the first one that answers. The identity functions only read the environment and normalise the X
 * display name; they never connect.
 */
#include "platform/sdl/qV_DisplayCheck.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string LocalHostName() {
    char name[256] = {};
    // The zeroed buffer, with one byte held back, keeps the name terminated even if gethostname
    // truncates it.
    if (gethostname(name, sizeof(name) - 1) != 0) return {};
    return name;
}

bool XDisplayAnswers(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    // Opening and closing at once only proves that the server accepts this client.
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// The Wayland socket: a path, or a name in the runtime folder.
bool WaylandDisplayAnswers(const std::string& name) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        // Example: "wayland-0" with XDG_RUNTIME_DIR "/run/user/1000" becomes
        // "/run/user/1000/wayland-0".
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminator; a longer path fails instead of being truncated.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A successful connect means a compositor is listening on the socket.
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answered;
}

} // namespace

std::string qV_XServerIdentity(const std::string& displayName, const std::string& localHostName) {
    const size_t colon = displayName.rfind(':');
    // With no colon the name is returned as is, so an empty name stays empty.
    if (colon == std::string::npos) return displayName;
    std::string host = displayName.substr(0, colon);
    // "host::7" is DECnet; the number is what follows the last colon.
    while (!host.empty() && host.back() == ':')
        host.pop_back();
    // Example: "unix:7.1" leaves host "unix", which is cleared here, giving ":7".
    if (host == "unix" || host == "localhost" || (!localHostName.empty() && host == localHostName))
        host.clear();
    // find('.') from the colon bounds the number. With no dot, npos makes the length huge, and
    // substr keeps the rest: ":7" gives "7".
    const std::string number = displayName.substr(colon + 1, displayName.find('.', colon) - colon - 1);
    return host + ":" + number;
}

std::string qV_WindowSystemIdentity() {
    const std::string x = Environment("DISPLAY");
    if (!x.empty()) return "x11 " + qV_XServerIdentity(x, LocalHostName());
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) return "wayland " + wayland;
    return {};
}

bool qV_SelectReachableDisplay(std::string& problem) {
    const std::string driver = Environment("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER leaves the choice to SDL, so both systems are tried.
    const bool any = driver.empty();
    if (!any && strcasecmp(driver.c_str(), "x11") != 0 && strcasecmp(driver.c_str(), "wayland") != 0)
        return true;
    const std::string x = Environment("DISPLAY");
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    const bool tryX = any || strcasecmp(driver.c_str(), "x11") == 0;
    const bool tryWayland = any || strcasecmp(driver.c_str(), "wayland") == 0;
    // X is tried before Wayland. Setting the hint keeps SDL from choosing some other driver, such
    // as offscreen.
    if (tryX && !x.empty() && XDisplayAnswers(x)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return true;
    }
    if (tryWayland && !wayland.empty() && WaylandDisplayAnswers(wayland)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        return true;
    }
    std::string reasons;
    // Example: with no driver set and neither variable set, this reads "DISPLAY is not set and
    // WAYLAND_DISPLAY is not set".
    if (tryX) reasons = x.empty() ? "DISPLAY is not set" : "cannot open the X display '" + x + "'";
    if (tryWayland) {
        if (!reasons.empty()) reasons += " and ";
        reasons += wayland.empty() ? "WAYLAND_DISPLAY is not set"
                                   : "cannot reach the Wayland display '" + wayland + "'";
    }
    problem = "no display to draw on: " + reasons + " (--headless runs without one)";
    return false;
}
