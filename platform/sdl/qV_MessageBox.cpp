/*
 * Shows message boxes, with two fallbacks. When a file-wide switch is off, each message goes to
 * the log as one line. Otherwise a box is tried only when DISPLAY or WAYLAND_DISPLAY is set and
 * the video driver is not offscreen or dummy. Any box that is not shown ends up on stderr instead.
 */
#include "platform/sdl/qV_MessageBox.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

// Boxes are on by default. Only SetMessageBoxesShown changes this flag.
bool g_boxesShown = true;

// The offscreen and dummy drivers accept the call and show nothing.
bool DisplayCanShowBoxes() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

} // namespace

void SetMessageBoxesShown(bool shown) {
    g_boxesShown = shown;
}

bool MessageBoxesShown() {
    return g_boxesShown;
}

std::string MessageBoxLine(const std::string& caption, const std::string& text) {
    std::string line = caption + ": " + text;
    // Each newline becomes a space so the log entry stays on one line. Carriage returns are left
    // as they are.
    for (char& c : line)
        if (c == '\n') c = ' ';
    return line;
}

bool ShowMessageBox(const std::string& caption, const std::string& text, qV_MessageBoxIcon icon) {
    if (!g_boxesShown) {
        Log("%s", MessageBoxLine(caption, text).c_str());
        return false;
    }
    if (DisplayCanShowBoxes()) {
        const Uint32 flags =
            icon == qV_MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // SDL returns 0 once the box was shown and closed. Any other result falls through to
        // stderr.
        if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return true;
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return false;
}
