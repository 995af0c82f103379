#pragma once

// The SDL side of Quovix_Impl, shared by its .cpp files only.

#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SdlEvents.h"

#include <SDL.h>

struct Quovix_Impl::Window {
    SDL_Window* handle = nullptr;
    bool ownsVideo = false; // this facade initialised SDL's video subsystem
    SDL_GLContext context = nullptr;
    // Device state as window events report it: a minimised window cannot be
    // drawn; a restored or resized one needs the renderer reset.
    bool minimised = false;
    bool needsReset = false;
    qV_SdlEventTranslator translator;

    void ClientSize(int32_t& width, int32_t& height) const {
        int w = 0, h = 0;
        if (handle) SDL_GetWindowSize(handle, &w, &h);
        if (w > 0 && h > 0) {
            width = w;
            height = h;
        }
    }
};
