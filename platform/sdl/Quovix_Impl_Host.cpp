#include "platform/sdl/Quovix_Impl_Window.h"

#include "engine/core/Log.h"
#include "platform/sdl/qV_HostWindow.h"
#include "platform/sdl/qV_QuitWatchdog.h"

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
    // Showing may have moved it: back to the host's origin.
    int sdlWidth = 0, sdlHeight = 0, w = 0, h = 0;
    SDL_GetWindowSize(window_->handle, &sdlWidth, &sdlHeight);
    return qV_FitToHostWindow(window_->handle, foreignWindowId_, sdlWidth, sdlHeight, w, h) !=
           qV_HostFit::Gone;
}

void Quovix_Impl::FollowHostWindow() {
    if (!DrawsIntoForeignWindow() || !HasWindow()) return;
    int w = 0, h = 0;
    switch (qV_FitToHostWindow(window_->handle, foreignWindowId_, width, height, w, h)) {
    case qV_HostFit::Same:
        return;
    case qV_HostFit::Gone:
        // The host closed its window without stopping the saver first.
        Log("Quovix: the host window 0x%lx is gone; quitting.", foreignWindowId_);
        qV_ArmQuitWatchdog();
        Quit();
        return;
    case qV_HostFit::Resized:
        break;
    }
    SDL_SetWindowSize(window_->handle, w, h);
    qV_DisplaySettings settings;
    settings.width = w;
    settings.height = h;
    ChangeDisplayMode(settings);
    // SDL's resize may have moved the window as well: back to the origin.
    int placedWidth = 0, placedHeight = 0;
    (void)qV_FitToHostWindow(window_->handle, foreignWindowId_, width, height, placedWidth, placedHeight);
}
