// Numbers a script gives that no int can hold (NaN, the infinities, values
// far beyond the range) become pictures through clamps, never through
// undefined conversions: alpha and colours saturate, offsets land outside.
#include "text/TextSceneSupport.h"

#include "engine/render/gl/qV_DeviceTexture.h"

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

} // namespace
