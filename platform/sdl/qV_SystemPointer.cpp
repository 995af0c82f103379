/*
 * Reads the desktop pointer through SDL, only while SDL's video system runs.
 */
#include "platform/sdl/qV_SystemPointer.h"

#include <SDL.h>

bool ReadSystemPointer(int& x, int& y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    int px = 0, py = 0;
    SDL_GetGlobalMouseState(&px, &py);
    x = px;
    y = py;
    return true;
}
