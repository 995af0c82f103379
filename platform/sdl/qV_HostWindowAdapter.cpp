/*
 * Wraps the host-window functions around one stored host window id, which every call passes on.
 * Adopt makes the window a child of the host's window and shows it. It then runs one fit, so the
 * window ends up at the host's origin before Create goes on to make the GL context.
 */
#include "platform/sdl/qV_HostWindowAdapter.h"

#include <SDL.h>

uint32_t qV_HostWindowAdapter::ChildWindowFlags(uint32_t flags) {
    // Clears the full-screen and shown bits, so a full-screen request never reaches a child
    // window, and the window stays hidden until Adopt shows it.
    flags &= ~static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
    return flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
}

bool qV_HostWindowAdapter::Adopt(SDL_Window* window) const {
    if (!qV_AdoptIntoHostWindow(window, host_)) return false;
    SDL_ShowWindow(window);
    // Showing may have moved it: back to the host's origin.
    int sdlWidth = 0, sdlHeight = 0, w = 0, h = 0;
    SDL_GetWindowSize(window, &sdlWidth, &sdlHeight);
    // Only Gone counts as failure. A fit that reports a new size still leaves the adopted window
    // usable, and the new size in w and h is discarded here.
    return Fit(window, sdlWidth, sdlHeight, w, h) != qV_HostFit::Gone;
}

qV_HostFit qV_HostWindowAdapter::Fit(SDL_Window* window, int knownWidth, int knownHeight, int& width,
                                     int& height) const {
    return qV_FitToHostWindow(window, host_, knownWidth, knownHeight, width, height);
}

void qV_HostWindowAdapter::PrepareTeardown(SDL_Window* window) const {
    if (window) qV_PrepareHostChildTeardown(window);
}

void qV_HostWindowAdapter::SettleTeardown() const {
    qV_SettleHostChildTeardown();
}
