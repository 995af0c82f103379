#include "platform/sdl/Quovix_Impl_Window.h"

// What the facade does for the programs around it: saver hosts and later
// starts of the program.

void Quovix_Impl::RaiseWindow() {
    if (!HasWindow() || DrawsIntoForeignWindow()) return;
    SDL_RestoreWindow(window_->handle);
    SDL_ShowWindow(window_->handle);
    SDL_RaiseWindow(window_->handle);
}
