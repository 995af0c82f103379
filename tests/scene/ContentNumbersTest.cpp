// Numbers a script gives that no int can hold (NaN, the infinities, values
// far beyond the range) become pictures through clamps, never through
// undefined conversions: alpha and colours saturate, offsets land outside.
#include "text/TextSceneSupport.h"

#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/scene/qV_Cursor.h"
#include "platform/sdl/Quovix_Impl.h"

namespace {

using ContentNumbers = TextSceneTest;

TEST_F(ContentNumbers, AlphaAndColoursOutsideTheirRangeSaturate) {
    struct Case {
        const char* values;
        Bgra expected;
    };
    const Case cases[] = {
        {"alp = 1e30", kAnimWhite},
        {"alp = -1e30", kAnimBlack},
        {"alp = 0/0", kAnimBlack},
        {"alp = math.huge", kAnimWhite},
        {"color_r = math.huge, color_g = 0/0, color_b = -math.huge", kAnimRed},
        {"color_r = 3e9, color_g = -3e9, color_b = 1e38 * 10", Bgra{255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        Run(std::string("qv.obj.Create('s', 'spr') qv.obj.Set('s', {res = 'assets/gfx/white', pos_x = 32, "
                        "pos_y = 32, ") +
            c.values + "}) qv.obj.Attach('s', 'qv_origin')");
        DrawFrame();
        EXPECT_TRUE(Near(Pixel(32, 32), c.expected));
        EXPECT_TRUE(Near(Pixel(10, 10), kAnimBlack));
        Run("qv.obj.Delete('s')");
    }
}

// A shadow pushed absurdly far (or by NaN, which reads as 0, along with
// it) lies outside the text's picture: the picture is the text alone.
TEST_F(ContentNumbers, TextOffsetsBeyondTheRangeLandOutsideThePicture) {
    auto picture = [&](const std::string& settings) {
        std::vector<uint8_t> pixels;
        const std::shared_ptr<qV_Texture> texture = ScriptText("text = 'Wave', fontsize = 20, " + settings);
        EXPECT_TRUE(texture && texture->GetDeviceTexture(0) &&
                    texture->GetDeviceTexture(0)->ReadPixels(pixels));
        Run("qv.obj.Delete('t')");
        return pixels;
    };
    const std::vector<uint8_t> plain = picture("display_shadow = false");
    ASSERT_FALSE(plain.empty());
    const char* far[] = {"display_shadow = true, shadow_pos_x = 1e30, shadow_pos_y = 0/0",
                         "display_shadow = true, shadow_pos_x = -math.huge, shadow_pos_y = 3e9"};
    for (const char* settings : far) {
        SCOPED_TRACE(settings);
        EXPECT_EQ(picture(settings), plain);
    }
}

// A pointer a script fires beyond the int range puts the sprite cursor at
// the range's end, off the screen (NaN at 0), never at a wrapped place; the
// next ordinary event brings it back.
TEST_F(ContentNumbers, APointerBeyondTheIntRangeDrawsTheCursorOffTheScreen) {
    Quovix_Impl facade{[] { return 0.0; }};
    qV_Engine().facade = &facade;
    render.SetCursorDrawer([](qV_Render& r) {
        if (qV_Cursor* cursor = qV_Engine().cursor) cursor->Draw(r);
    });
    dir.Write("game/assets/cur/arrow.png", TestImages::PngFromBgra(4, 4, SolidImage(4, 4, kAnimGreen)));
    Run("qv.cursor.Load('assets/cur/arrow', 2) qv.cursor.Set(0)");
    // Green pixels on the screen; the 4 x 4 cursor is centred on the pointer.
    auto greenPixels = [&] {
        DrawFrame();
        int green = 0;
        for (int y = 0; y < kAnimViewSize; ++y)
            for (int x = 0; x < kAnimViewSize; ++x)
                green += Near(Pixel(x, y), kAnimGreen);
        return green;
    };
    Run("qv.dbg.FireInputEvent(20, 30)");
    EXPECT_EQ(greenPixels(), 16);
    EXPECT_TRUE(Near(Pixel(21, 31), kAnimGreen));

    struct Case {
        const char* args;
        const char* position; // what the script reads back
    };
    const Case cases[] = {
        {"-5.7, 12.9", "-2147483648 12"},       // a negative fraction is no number the event keeps
        {"3e9, 2^31", "2147483647 2147483647"}, // beyond the top
        {"1e30, -1e30", "2147483647 -2147483648"},
        {"math.huge, 20", "-2147483648 20"}, // an infinity is no number the event keeps either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Run(std::string("qv.dbg.FireInputEvent(") + c.args + ")");
        EXPECT_EQ(Text("qv.cursor.PosX() .. ' ' .. qv.cursor.PosY()"), c.position);
        EXPECT_EQ(greenPixels(), 0) << "the cursor is off the screen";
        Run("qv.dbg.FireInputEvent(20, 30)");
        EXPECT_EQ(greenPixels(), 16) << "and back at the next ordinary event";
    }
    // NaN reads as 0: the cursor's centre sits on the screen's corner.
    Run("qv.dbg.FireInputEvent(0/0, 0/0)");
    EXPECT_EQ(greenPixels(), 4);
    EXPECT_TRUE(Near(Pixel(0, 0), kAnimGreen));
    EXPECT_TRUE(Near(Pixel(1, 1), kAnimGreen));

    render.SetCursorDrawer(nullptr);
    qV_Engine().facade = nullptr;
}

} // namespace
