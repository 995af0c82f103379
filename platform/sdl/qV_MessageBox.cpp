#include "platform/sdl/qV_MessageBox.h"

#include <SDL.h>
#include <cstdio>

void ShowMessageBox(const std::string& caption, const std::string& text, bool isError) {
    const Uint32 flags = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
}
