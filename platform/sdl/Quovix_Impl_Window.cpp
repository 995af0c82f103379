#include "platform/sdl/Quovix_Impl_Window.h"

#include "engine/core/Log.h"

#include <cstring>

// The window side of the facade. Event translation into qV_InputEvent, the
// GL context and display-mode changes join these functions.

bool Quovix_Impl::HasWindow() const {
    return window_ && window_->handle;
}

bool Quovix_Impl::CreateSdlWindow(const qV_DisplaySettings& settings) {
    if (HasWindow()) return true;
    if (!window_) window_ = std::make_unique<Window>();

    // Termination signals are the program's to handle (a clean Quit), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log("Error. Could not initialise the video system: %s", SDL_GetError());
            return false;
        }
        window_->ownsVideo = true;
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = settings.width > 0 ? settings.width : 1;
    const int height = settings.height > 0 ? settings.height : 1;
    window_->handle = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
    if (!window_->handle) {
        Log("Error. Could not create the window (%d x %d): %s", width, height, SDL_GetError());
        return false;
    }
    return true;
}

void Quovix_Impl::DestroySdlWindow() {
    if (!window_) return;
    if (window_->handle) SDL_DestroyWindow(window_->handle);
    window_->handle = nullptr;
    if (window_->ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_->ownsVideo = false;
}

void Quovix_Impl::Quit() {
    // Closing goes through the event queue like a close from the window
    // manager; without a window there is no queue, so the loop checks a flag.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_QUIT;
        if (SDL_PushEvent(&event) == 1) return;
    }
    quitRequested_ = true;
}

qV_PumpResult Quovix_Impl::PumpOneEvent() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return qV_PumpResult::None;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return qV_PumpResult::None;
    switch (event.type) {
    case SDL_QUIT:
        return qV_PumpResult::Quit;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Quit();
        break;
    default:
        break;
    }
    return qV_PumpResult::Handled;
}

bool Quovix_Impl::IsEngineWindowForeground() const {
    if (!HasWindow()) return false;
    // The offscreen driver has no window system to hand the focus to anyone:
    // its window counts as the foreground one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0) return true;
    return (SDL_GetWindowFlags(window_->handle) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Quovix_Impl::WaitForWindowEvent(int milliseconds) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // Leaves the event in the queue for the next pass.
    SDL_WaitEventTimeout(nullptr, milliseconds);
    return true;
}

std::string Quovix_Impl::VideoDriverName() const {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "none";
}
