#pragma once

// Drawing into a saver host's window (XScreenSaver, XSecureLock) instead of
// a window of our own: the engine's window is made hidden and frameless,
// adopted as a child of the host's window, kept at its origin and size, and
// torn down without waiting for a host window that may be gone already.

#include "platform/sdl/qV_HostWindow.h"

#include <cstdint>

class qV_HostWindowAdapter {
  public:
    // The host's X11 window; 0 (the default) draws into a window of our own.
    void SetHost(unsigned long windowId) { host_ = windowId; }
    unsigned long Host() const { return host_; }
    bool Active() const { return host_ != 0; }

    // SDL window flags for a child of the host's window: hidden until
    // adopted, no frame, never full screen.
    static uint32_t ChildWindowFlags(uint32_t flags);
    // Makes the new (hidden) window a child of the host's window and shows
    // it at the host's origin and size. False, logged, when that fails.
    bool Adopt(SDL_Window* window) const;
    // Compares the host's window with the size the engine knows and puts
    // ours back at its origin when anything moved it; a new size is given
    // in width and height.
    qV_HostFit Fit(SDL_Window* window, int knownWidth, int knownHeight, int& width, int& height) const;
    // Around destroying our window: see qV_PrepareHostChildTeardown.
    void PrepareTeardown(SDL_Window* window) const;
    void SettleTeardown() const;

  private:
    unsigned long host_ = 0;
};
