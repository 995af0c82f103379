/*
 * Checks how the engine's numeric cursor kinds map to SDL system cursors, including kinds that
 * have no SDL cursor.
 */
#include "platform/sdl/qV_Cursor_Impl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>

TEST(CursorImpl, KindsMapToSdlSystemCursors) {
    // Kinds 0, 16 and -3 expect -1, which means the kind has no system cursor; kinds that are not
    // listed, such as 5 or 7, are not checked.
    const std::pair<int, int> table[] = {
        {1, SDL_SYSTEM_CURSOR_WAITARROW},
        {2, SDL_SYSTEM_CURSOR_ARROW},
        {3, SDL_SYSTEM_CURSOR_CROSSHAIR},
        {4, SDL_SYSTEM_CURSOR_HAND},
        {6, SDL_SYSTEM_CURSOR_IBEAM},
        {8, SDL_SYSTEM_CURSOR_NO},
        {9, SDL_SYSTEM_CURSOR_SIZEALL},
        {11, SDL_SYSTEM_CURSOR_SIZENESW},
        {12, SDL_SYSTEM_CURSOR_SIZENS},
        {13, SDL_SYSTEM_CURSOR_SIZEWE},
        {15, SDL_SYSTEM_CURSOR_WAIT},
        {0, -1},
        {16, -1},
        {-3, -1},
    };
    for (auto [kind, expected] : table)
        EXPECT_EQ(qV_SdlSystemCursorForKind(kind), expected) << kind;
}
