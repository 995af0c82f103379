#include "platform/sdl/qV_Cursor_Impl.h"

#include <SDL.h>

namespace {

// Cursors exist only while the video subsystem does; without it (tests,
// before the window) every kind gives none and nothing is shown or hidden.
bool HaveVideo() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

SDL_Cursor* AsSdl(void* cursor) {
    return static_cast<SDL_Cursor*>(cursor);
}

} // namespace

int qV_SdlSystemCursorForKind(int32_t kind) {
    switch (kind) {
    case 1: // application starting
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case 2:  // arrow
    case 5:  // help: SDL has no arrow with a question mark
    case 7:  // icon: an obsolete kind that shows the arrow
    case 14: // up arrow: no SDL twin
        return SDL_SYSTEM_CURSOR_ARROW;
    case 3:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 4:
        return SDL_SYSTEM_CURSOR_HAND;
    case 6:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 8:
        return SDL_SYSTEM_CURSOR_NO;
    case 9: // size: the obsolete name of size-all
    case 10:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case 11:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case 12:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case 13:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 15:
        return SDL_SYSTEM_CURSOR_WAIT;
    default:
        return -1;
    }
}

qV_Cursor_Impl::~qV_Cursor_Impl() {
    for (void* cursor : systemCursors)
        if (cursor) SDL_FreeCursor(AsSdl(cursor));
}

void qV_Cursor_Impl::AppendSystemCursor(int32_t kind) {
    const int id = qV_SdlSystemCursorForKind(kind);
    SDL_Cursor* cursor = nullptr;
    if (id >= 0 && HaveVideo()) cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(id));
    systemCursors.push_back(cursor);
}

bool qV_Cursor_Impl::HasSystemCursor(size_t index) const {
    return index < systemCursors.size() && systemCursors[index];
}

void qV_Cursor_Impl::ShowSystemCursor(size_t index) {
    if (!HaveVideo()) return;
    SDL_Cursor* cursor = index < systemCursors.size() ? AsSdl(systemCursors[index]) : nullptr;
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

bool qV_Cursor_Impl::IsSystemCursorShown(size_t index) const {
    if (!HaveVideo()) return true; // nothing to change
    const bool visible = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    SDL_Cursor* cursor = index < systemCursors.size() ? AsSdl(systemCursors[index]) : nullptr;
    return cursor ? visible && SDL_GetCursor() == cursor : !visible;
}

void qV_Cursor_Impl::HideSystemCursor() {
    if (HaveVideo() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) SDL_ShowCursor(SDL_DISABLE);
}
