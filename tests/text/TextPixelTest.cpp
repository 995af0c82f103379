/*
 * Renders short strings with the DejaVu font at size 32 into qV_TextImage buffers and reads the
 * RGBA pixels back with PixelAt. The checks cover where glyphs land and how the outline, shadow,
 * colour tags and symbol pictures colour them. Each test edits the fixture's style before calling
 * Render, which lays text out without a width limit. Two tests cover failure and limit paths: a
 * font lacking the requested face renders nothing, and a text taller than kMaxTextSide is cut to
 * that height but keeps its line count.
 */
#include "engine/render/qV_ImageHelper.h"
#include "support/TempFolder.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TextPixelTest : public testing::Test {
  protected:
    void SetUp() override {
        font = MakeDejaVuFont();
        ASSERT_TRUE(font);
        style.fontsize = 32;
    }
    qV_TextImage Render(const std::string& text) {
        qV_TextImage image;
        EXPECT_TRUE(font->RenderImage(text, -1, style, false, false, image));
        return image;
    }
    // Pixels at least this opaque.
    static int CountOpaque(const qV_TextImage& image, int minAlpha) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += PixelAt(image, x, y).a >= minAlpha;
        return n;
    }
    std::shared_ptr<qV_Font> font;
    qV_TextStyle style;
};

TEST_F(TextPixelTest, GlyphCoverageSitsInsideTheTextureWhereThePenPutsIt) {
    style.align = 0;
    const qV_TextImage image = Render("I");
    // Width: advance + fontsize/2, made even; height: 1.5 * fontsize.
    EXPECT_EQ(image.height, 48);
    // "I" is a vertical bar from the cap height down to the baseline at
    // y = fontsize, starting at pen x = fontsize/4 plus its bearing.
    int top = image.height, bottom = -1, left = image.width, right = -1;
    // Finds the box of pixels more than half opaque, which leaves out the faint antialiased edge.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (PixelAt(image, x, y).a > 127) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // Row 31 is the last row above y = 32, so no coverage may fall on or below the baseline.
    EXPECT_EQ(bottom, 31) << "the baseline is at y = fontsize";
    EXPECT_NEAR(top, 32 - 23, 1) << "DejaVu's cap height is 0.729 em";
    // 8 is 32 / 4, where the pen starts, so the stem cannot begin left of it.
    EXPECT_GE(left, 8);
    EXPECT_NEAR(right - left + 1, 4, 1) << "the stem is about 0.13 em wide";
    const TextPixel inside = PixelAt(image, (left + right) / 2, 20);
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(inside.r, 255) << "the default font colour is white";
    EXPECT_EQ(PixelAt(image, 1, 1).a, 0);
}

TEST_F(TextPixelTest, OutlineSurroundsTheGlyphsInItsColour) {
    style.fontsize = 40;
    const qV_TextImage plain = Render("O");
    style.display_outline = true;
    style.outline_size = 4; // a 2-pixel band each side of the contour
    style.outline_color_r = 1;
    style.outline_color_g = style.outline_color_b = 0;
    const qV_TextImage outlined = Render("O");
    // The outline must fit in the same width, so the two images can be compared pixel by pixel at
    // the same coordinates.
    ASSERT_EQ(plain.width, outlined.width);
    // The outline must add at least a quarter more pixels of alpha 128 or more than the plain
    // glyph has.
    EXPECT_GT(CountOpaque(outlined, 128), CountOpaque(plain, 128) * 5 / 4);
    // Pixels empty without the outline and opaque with it are red; glyph
    // pixels stay white.
    int red = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const TextPixel p = PixelAt(plain, x, y), o = PixelAt(outlined, x, y);
            if (p.a == 0 && o.a == 255) {
                EXPECT_EQ(o.r, 255);
                EXPECT_EQ(o.g, 0);
                ++red;
            }
            // Pixels fully covered by the glyph keep green 255, so the red outline is never drawn
            // over the glyph.
            if (p.a == 255) {
                EXPECT_EQ(o.g, 255) << x << "," << y;
            }
        }
    EXPECT_GT(red, 40);
}

TEST_F(TextPixelTest, ShadowFallsAtItsOffsetInItsColour) {
    const qV_TextImage plain = Render("L");
    style.display_shadow = true;
    style.shadow_pos_x = 3;
    style.shadow_pos_y = 4;
    style.shadow_color_b = 1; // blue
    style.shadow_alpha = 1;
    const qV_TextImage shadowed = Render("L");
    int checked = 0;
    // Takes each fully opaque glyph pixel whose spot 3 right and 4 down is empty in the plain
    // image; that spot must be solid blue in the shadowed image.
    for (int y = 0; y + 4 < plain.height; ++y)
        for (int x = 0; x + 3 < plain.width; ++x) {
            if (PixelAt(plain, x, y).a != 255 || PixelAt(plain, x + 3, y + 4).a != 0) continue;
            const TextPixel s = PixelAt(shadowed, x + 3, y + 4);
            EXPECT_EQ(s.a, 255);
            EXPECT_EQ(s.b, 255);
            EXPECT_EQ(s.r, 0);
            ++checked;
        }
    EXPECT_GT(checked, 20);
    // The glyph itself is drawn over its shadow.
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            if (PixelAt(plain, x, y).a == 255) {
                ASSERT_EQ(PixelAt(shadowed, x, y).r, 255);
            }
}

TEST_F(TextPixelTest, ColourTagPaintsOnlyItsWord) {
    style.align = 0;
    const qV_TextImage image = Render("<color r=\"1\" g=\"0\" b=\"0\">HH</color> HH");
    // The red "HH" comes first, so with left alignment its pixels fall left of the middle and the
    // white pair falls right of it.
    const int split = image.width / 2;
    int red = 0, white = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const TextPixel p = PixelAt(image, x, y);
            if (p.a != 255) continue;
            if (x < split) {
                EXPECT_EQ(p.g, 0) << x;
                red += p.r == 255;
            } else {
                EXPECT_EQ(p.g, 255) << x;
                white += p.r == 255;
            }
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(white, 50);
}

TEST_F(TextPixelTest, SymbolPictureIsDrawnInLineAndAdvancesThePen) {
    TempFolder temp;
    // A 10×12 picture in RGBA, every pixel opaque pure green.
    std::vector<uint8_t> green(10 * 12 * 4);
    for (size_t i = 0; i < green.size(); i += 4)
        green[i] = 0, green[i + 1] = 255, green[i + 2] = 0, green[i + 3] = 255;
    font->name = (temp.Path() / "f").string();
    // The file is named from font->name, and the test expects the <sym_leaf> tag to load it.
    ASSERT_TRUE(qV_ImageHelper::WritePNG(green.data(), 10, 12, font->name + "_sym_leaf_32.png"));
    style.align = 0;
    const qV_TextImage with = Render("a<sym_leaf>*</sym>a");
    const qV_TextImage without = Render("aa");
    // The text with the symbol is wider by 10, the picture's width.
    EXPECT_EQ(with.width - without.width, 10) << "the picture's width is its advance";
    int greenPixels = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const TextPixel p = PixelAt(with, x, y);
            greenPixels += p.a == 255 && p.g == 255 && p.r == 0;
        }
    // Exactly 10 × 12 green pixels, so the picture is drawn whole and unscaled.
    EXPECT_EQ(greenPixels, 10 * 12);
}

TEST_F(TextPixelTest, MissingFaceRendersNothing) {
    // A default-constructed font has no face, so rendering fails.
    auto empty = std::make_shared<qV_Font>();
    qV_TextImage image;
    EXPECT_FALSE(empty->RenderImage("abc", -1, style, false, false, image));
    // fonttype 3 with the IPA font must fail as well.
    style.fonttype = 3;
    auto regularOnly = MakeIpaFont();
    ASSERT_TRUE(regularOnly);
    EXPECT_FALSE(regularOnly->RenderImage("abc", -1, style, false, false, image));
}

TEST_F(TextPixelTest, HugeTextIsCutToTheSizeLimit) {
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "line\n";
    const qV_TextImage image = Render(many);
    // The height is cut to kMaxTextSide, but the count still reports all 400 lines.
    EXPECT_EQ(image.height, qV_Font::kMaxTextSide);
    EXPECT_EQ(image.lines, 400);
}

} // namespace
