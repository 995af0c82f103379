/*
 * Checks the two-step key mapping. qV_VirtualKeyFromSdl turns an SDL keycode and scancode into a
 * virtual key number, and qV_FilterKeyCode passes only numbers in its table, turning any other
 * into 0. The first test traces chosen keys through both steps; the second sweeps a range of
 * integers through the filter alone.
 */
#include "platform/sdl/qV_SdlKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(PlatformSdlKeys, KeysMapToVirtualKeyNumbersThroughTheFilter) {
    struct Case {
        const char* what;
        SDL_Keycode key;
        SDL_Scancode scancode;
        int code;
    };
    // The AZERTY case maps by keycode rather than key position, while the Cyrillic keycode maps by
    // its scancode to Q. Keys outside the filter's table, such as F13, Insert and Alt, end as 0.
    const Case cases[] = {
        {"A", SDLK_a, SDL_SCANCODE_A, 65},
        {"Z on AZERTY (W position)", SDLK_z, SDL_SCANCODE_W, 90},
        {"7", SDLK_7, SDL_SCANCODE_7, 55},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 112},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 123},
        {"F13 is beyond the table", SDLK_F13, SDL_SCANCODE_F13, 0},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {"left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {"Insert is not in the table", SDLK_INSERT, SDL_SCANCODE_INSERT, 0},
        {"applications key", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 93},
        {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, 101},
        {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
        {"minus (189)", SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {"quote (222)", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
        {"ISO extra key (226) is filtered", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0},
        {"Alt is not in the table", SDLK_LALT, SDL_SCANCODE_LALT, 0},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {"Num Lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 144},
        {"Cyrillic letter on the Q key", 0x439, SDL_SCANCODE_Q, 81},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since all cases share one expectation line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qV_FilterKeyCode(qV_VirtualKeyFromSdl(c.key, c.scancode)), c.code);
    }
}

TEST(PlatformSdlKeys, FilterKeepsOnlyTheTable) {
    int kept = 0;
    // Each k from -5 to 299 either passes unchanged and is counted, or must map to 0. Zero is left
    // out of the count because it maps to itself; it is checked separately below. The expected
    // total is 97.
    for (int k = -5; k < 300; ++k) {
        if (k != 0 && qV_FilterKeyCode(k) == k)
            ++kept;
        else
            EXPECT_EQ(qV_FilterKeyCode(k), 0) << k;
    }
    // 8 singles + 9 + 1 + 10 + 29 + 12 + 15 + 2 + 7 + 4
    EXPECT_EQ(kept, 8 + 9 + 1 + 10 + 29 + 12 + 15 + 2 + 7 + 4);
    EXPECT_EQ(qV_FilterKeyCode(0), 0);
}
