/*
 * Creates the shared FreeType library on demand and closes it when its last shared owner lets go.
 */
#include "engine/text/qV_FontLibrary.h"

#include "engine/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

qV_FontLibrary::~qV_FontLibrary() {
    if (handle_) FT_Done_FreeType(static_cast<FT_Library>(handle_));
}

std::shared_ptr<qV_FontLibrary> qV_FontLibrary::Acquire() {
    // Only a weak reference is kept: while any font or the engine holds the library, every call
    // returns that library, and after the last release the next call starts a fresh one.
    static std::weak_ptr<qV_FontLibrary> live;
    if (auto existing = live.lock()) return existing;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Log("Error: could not initialise the FreeType library");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<qV_FontLibrary> made(new qV_FontLibrary());
    made->handle_ = library;
    live = made;
    return made;
}
