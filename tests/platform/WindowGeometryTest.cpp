/*
 * Checks qV_ComputeWindowRect, which places a 1024 × 768 client area on a display from its full
 * bounds, its usable bounds and the window frame. Full screen expects the client size at the
 * origin. Windowed cases expect the outer size, at a position that shifts with panels and with the
 * display's origin.
 */
#include "platform/sdl/qV_WindowGeometry.h"

#include <gtest/gtest.h>

TEST(PlatformWindowRect, PlacementRules) {
    const qV_ScreenRect hd{0, 0, 1920, 1080};
    const qV_WindowFrame frame{3, 3, 20};
    // The outer size adds 6 to the width and 6 + 20 to the height, giving 1030 × 794. For no
    // panels that gives x = (1920 − 1030) / 2 = 445 and y = (1080 − 794) / 2 = 143.
    const float outerW = 1024 + 6, outerH = 768 + 6 + 20;
    struct Case {
        const char* what;
        bool fullscreen;
        qV_ScreenRect display, usable;
        qV_WindowPlacement expected;
    };
    // Full screen ignores the usable area, zero usable bounds expect the same placement as no
    // panels, and a second display adds its x origin of 1920.
    const Case cases[] = {
        {"full screen", true, hd, {0, 0, 1920, 1040}, {0, 0, 1024, 768}},
        {"no panels", false, hd, hd, {(1920 - outerW) / 2, (1080 - outerH) / 2, outerW, outerH}},
        {"40-pixel bottom panel",
         false,
         hd,
         {0, 0, 1920, 1040},
         {(1920 - outerW) / 2, (1040 - outerH) / 2, outerW, outerH}},
        {"60-pixel left panel shifts right",
         false,
         hd,
         {60, 0, 1860, 1080},
         {(1920 - outerW) / 2 + 60, (1080 - outerH) / 2, outerW, outerH}},
        {"right panel",
         false,
         hd,
         {0, 0, 1860, 1080},
         {(1860 - outerW) / 2, (1080 - outerH) / 2, outerW, outerH}},
        {"top panel",
         false,
         hd,
         {0, 27, 1920, 1053},
         {(1920 - outerW) / 2, (1080 - outerH) / 2 + 27, outerW, outerH}},
        {"second display",
         false,
         {1920, 0, 1280, 1024},
         {1920, 0, 1280, 1024},
         {1920 + (1280 - outerW) / 2, (1024 - outerH) / 2, outerW, outerH}},
        {"usable bounds unknown",
         false,
         hd,
         {0, 0, 0, 0},
         {(1920 - outerW) / 2, (1080 - outerH) / 2, outerW, outerH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = qV_ComputeWindowRect(c.fullscreen, 1024, 768, c.display, c.usable, frame);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}
