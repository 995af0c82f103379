// Fixture of scripts/test-check-boundaries.sh: one call (or include) of every
// third-party library, all out of place in the bottom layer.
#include <tinyxml2.h>
#include <zlib.h>
void StrayLibraryCalls(void* L) {
    compress(nullptr, nullptr, nullptr, 0);
    png_create_read_struct(nullptr, nullptr, nullptr, nullptr);
    jpeg_create_decompress(nullptr);
    zip_open("a.zip", 0, nullptr);
    tinyxml2::XMLDocument document;
    FT_Init_FreeType(nullptr);
    nettle_md5_init(nullptr);
    ogg_sync_init(nullptr);
    th_decode_alloc(nullptr, nullptr);
    ov_open_callbacks(nullptr, nullptr, nullptr, 0, {});
    alGenSources(1, nullptr);
    SDL_Init(0);
    luaL_newstate();
    eglGetDisplay(nullptr);
}
