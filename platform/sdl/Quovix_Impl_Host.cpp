#include "platform/sdl/Quovix_Impl_Window.h"

#include "engine/core/Log.h"
#include "platform/sdl/qV_HostWindow.h"

// What the facade does for the programs around it: saver hosts and later
// starts of the program.

void Quovix_Impl::RaiseWindow() {
    if (!HasWindow() || DrawsIntoForeignWindow()) return;
    SDL_RestoreWindow(window_->handle);
    SDL_ShowWindow(window_->handle);
    SDL_RaiseWindow(window_->handle);
}

uint32_t Quovix_Impl::HostChildWindowFlags(uint32_t flags) {
    flags &= ~static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
    return flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
}

bool Quovix_Impl::AdoptHostWindow() {
    if (!qV_AdoptIntoHostWindow(window_->handle, foreignWindowId_)) return false;
    SDL_ShowWindow(window_->handle);
    return true;
}

void Quovix_Impl::FollowHostWindow() {
    if (!DrawsIntoForeignWindow() || !HasWindow()) return;
    int w = 0, h = 0;
    if (!qV_HostWindowSize(window_->handle, foreignWindowId_, w, h)) {
        // The host closed its window without stopping the saver first.
        Log("Quovix: the host window 0x%lx is gone; quitting.", foreignWindowId_);
        Quit();
        return;
    }
    if (w == width && h == height) return;
    SDL_SetWindowSize(window_->handle, w, h);
    qV_DisplaySettings settings;
    settings.width = w;
    settings.height = h;
    ChangeDisplayMode(settings);
}
