/*
 * Tests qV_Text objects against a 128×64 GL screen and the resource services: fitting by
 * shrinking, squeezing and cutting; the scrolling ticker; texture sharing through the resource
 * hub; parameter round trips; and edge filtering. MakeText builds a text that shares the fixture's
 * DejaVu font. Each test sets fields on it, calls RebuildText, and then checks the resulting
 * texture, font size and scales. WidthAt measures a string unwrapped with the same font, so a test
 * can place maxwidth exactly between the widths at two font sizes.
 */
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ResHub.h"
#include "engine/text/qV_Text.h"
#include "support/GlScreen.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TextObjectTest : public testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before the body runs, so no test touches a missing
        // screen, missing services or an unloaded font.
        ASSERT_TRUE(screen.Ok());
        ASSERT_TRUE(services.Ok());
        font = MakeDejaVuFont();
        ASSERT_TRUE(font);
    }
    // A text with the font already loaded, showing `content` itself.
    std::unique_ptr<qV_Text> MakeText(const std::string& content) {
        auto t = std::make_unique<qV_Text>();
        t->disprawtext = true;
        t->text = content;
        t->font = font;
        return t;
    }
    // Width of s laid out without a limit (-1) at the given size; the height and line count are
    // ignored.
    int WidthAt(const std::string& s, int size) {
        qV_TextStyle st;
        st.fontsize = size;
        int w = 0, h = 0, lines = 0;
        EXPECT_TRUE(font->Measure(s, -1, st, false, false, w, h, lines));
        return w;
    }
    // dt and rawDt are set equal, and Process runs one frame.
    static void Frame(qV_Text& t, float rawDt) {
        qV_FrameTime ft;
        ft.dt = ft.rawDt = rawDt;
        t.Process(ft);
    }

    GlScreen screen{128, 64};
    qV_EngineServicesScope services{Service_Resources};
    std::shared_ptr<qV_Font> font;
};

const std::string kTitle = "The quick brown fox jumps over the lazy dog again and again";

TEST_F(TextObjectTest, ShrinkStopsAtTheSizeThatFits) {
    // target is the exact width at size 18, and the next line makes sure size 19 is wider, so a
    // correct shrink must stop at 18.
    const int target = WidthAt(kTitle, 18);
    ASSERT_GT(WidthAt(kTitle, 19), target);
    auto t = MakeText(kTitle);
    t->shorttext_type = 1;
    t->maxwidth = target;
    t->min_scale_x = 1; // no squeeze
    t->RebuildText();
    EXPECT_EQ(t->GetFontSize(), 18);
    EXPECT_FLOAT_EQ(t->scale_x, 1);
    ASSERT_TRUE(t->texture);
    EXPECT_LE(t->texture->GetWidth(), target);
}

TEST_F(TextObjectTest, SqueezeWithinTheMinimumScale) {
    const int full = WidthAt(kTitle, 20);
    auto t = MakeText(kTitle);
    t->shorttext_type = 1;
    // 90% of the width at size 20, rounded down by integer division; for a full width of 500 this
    // gives 450 and a scale_x of 0.9.
    t->maxwidth = full * 9 / 10;
    t->RebuildText();
    EXPECT_EQ(t->GetFontSize(), 20) << "a squeeze of 0.9 is within min_scale_x 0.8";
    EXPECT_NEAR(t->scale_x, float(t->maxwidth) / full, 1e-5);
}

TEST_F(TextObjectTest, CutKeepsAPrefixWithEllipsisThatFits) {
    auto t = MakeText(kTitle);
    t->shorttext_type = 1;
    // At 200 the title is too wide even at the smallest font size and the narrowest squeeze, so it
    // must be cut. The texture may then be 200 / 0.8 = 250 pixels wide before the squeeze.
    t->maxwidth = 200;
    t->RebuildText();
    EXPECT_EQ(t->GetFontSize(), 16) << "shrunk to min_fontsize";
    EXPECT_FLOAT_EQ(t->scale_x, 0.8f) << "then squeezed to min_scale_x";
    ASSERT_TRUE(t->texture);
    const float available = 200 / 0.8f;
    EXPECT_LE(t->texture->GetWidth(), available);
    EXPECT_GE(t->texture->GetWidth(), available - 20) << "about the longest prefix that fits";
    // The same width as some prefix plus "...".
    bool matched = false;
    // Tries every prefix length and looks for one whose measured width with "..." equals the
    // texture width exactly.
    for (size_t n = 1; n < kTitle.size() && !matched; ++n) {
        qV_TextStyle st = t->GetStyle();
        int w = 0, h = 0, lines = 0;
        ASSERT_TRUE(font->Measure(kTitle.substr(0, n) + "...", -1, st, false, false, w, h, lines));
        matched = float(w) == t->texture->GetWidth();
    }
    EXPECT_TRUE(matched);
}

TEST_F(TextObjectTest, BoxFitShrinksThenCuts) {
    auto t = MakeText(kTitle + " " + kTitle);
    t->shorttext_type = 2;
    t->maxwidth = 200;
    t->maxheight = 60;
    t->RebuildText();
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->GetFontSize(), 16);
    // The drawn height is the texture height times scale_y, allowed half a pixel over the 60 box.
    EXPECT_LE(t->texture->GetHeight() * t->scale_y, 60.5f);
}

TEST_F(TextObjectTest, TickerMovesOneUnitPerPixelDelayAndWrapsWithoutAHole) {
    auto t = MakeText(kTitle + " " + kTitle);
    // Type 3 scrolls the text. With pixel_delay 0.05, one step is taken every 0.05 s of frame
    // time.
    t->shorttext_type = 3;
    t->maxwidth = 120;
    t->pixel_delay = 0.05f;
    t->RebuildText();
    ASSERT_TRUE(t->texture);
    ASSERT_TRUE(t->scrolling);
    ASSERT_GT(t->scrollLimit, 0);
    EXPECT_TRUE(t->cropRectSet);
    const float start = t->scrollOffset;
    // 60 frames of 1/60 s are 20 steps at 0.05 s each.
    for (int i = 0; i < 60; ++i)
        Frame(*t, 1.0f / 60);
    EXPECT_NEAR(t->scrollOffset, start - 20, 1);
    EXPECT_FLOAT_EQ(t->localParams.drawoff_x, t->scrollOffset);
    // Run to the wrap: the first copy restarts where the copy drawn to its
    // right stood (within the one step the wrap takes).
    const float texW = t->texture->GetWidth(), drawW = t->GetDrawRect().w;
    float before = t->scrollOffset;
    // Runs 0.05 s frames, one step each, until the offset jumps up instead of down, which is the
    // wrap. The run stops at 100000 frames.
    for (int i = 0; i < 100000 && t->scrollOffset <= before; ++i) {
        before = t->scrollOffset;
        Frame(*t, 0.05f);
    }
    ASSERT_GT(t->scrollOffset, before) << "wrapped";
    EXPECT_LT(before, t->scrollLimit - drawW) << "the second copy was being drawn";
    // After the wrap the offset lands a texture width plus a quarter of the draw width above its
    // last value; for example, before -300, texW 400 and drawW 120 give about 130.
    EXPECT_NEAR(t->scrollOffset, before + texW + drawW / 4, 1.0f);
}

TEST_F(TextObjectTest, SameKeySharesOneTextureAndReloadComesFromTheHub) {
    auto a = MakeText("Hello");
    auto b = MakeText("Hello");
    a->RebuildText();
    b->RebuildText();
    ASSERT_TRUE(a->texture);
    // Two texts with the same content and style get the very same texture object, stored in the
    // hub under a's CacheKey.
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_TRUE(qV_Engine().resHub->Find(a->CacheKey()));
    b->ulist = true;
    b->RebuildText();
    EXPECT_NE(a->texture, b->texture) << "list layout is part of the key";
    auto first = a->texture;
    a->UnloadGraphics();
    EXPECT_FALSE(a->texture);
    // The font is set again before rebuilding, and the texture that comes back must be the object
    // held before the unload.
    a->font = font;
    a->RebuildText();
    EXPECT_EQ(a->texture, first);
}

TEST_F(TextObjectTest, PropertiesRoundTripAndRebuild) {
    auto t = MakeText("x");
    qV_DataTable in;
    in.SetString("text", "Hi");
    in.SetBool("disprawtext", true);
    in.SetInt("fontsize", 30);
    // The key is used exactly as spelled here, and the next checks expect it to set
    // style.shadow_alpha.
    in.SetFloat("shadow_aplha", 0.5f);
    in.SetBool("ulist", true);
    t->SetParams(in);
    EXPECT_EQ(t->GetText(), "Hi");
    EXPECT_FLOAT_EQ(t->GetStyle().shadow_alpha, 0.5f);
    ASSERT_TRUE(t->texture) << "a text key rebuilds";
    // Font size 30 makes a texture of 1.5 × 30 = 45 rows for a single line.
    EXPECT_GE(t->texture->GetHeight(), 45);
    qV_DataTable out;
    t->GetParams(out, true);
    int32_t size = 0;
    bool ulist = false;
    EXPECT_TRUE(out.ReadInt("fontsize", size));
    EXPECT_EQ(size, 30);
    EXPECT_TRUE(out.ReadBool("ulist", ulist));
    EXPECT_TRUE(ulist);
    EXPECT_TRUE(out.Has("shadow_aplha"));
    EXPECT_TRUE(out.Has("param8"));
}

// White text on a mid-grey background, drawn squeezed and off the pixel
// grid: filtered edge pixels must lie between background and text, never
// darker than the background. Black text never lighter.
TEST_F(TextObjectTest, NoFringeAroundFilteredEdges) {
    struct Case {
        float colour;
        bool darkerIsFringe;
    } cases[] = {{1.0f, true}, {0.0f, false}};
    qV_Render_Impl& render = screen.render;
    for (const Case& c : cases) {
        // Each colour from a fresh start of the renderer.
        render.Init(128, 64);
        ASSERT_TRUE(render.IsInitialised());
        auto t = MakeText("Wave");
        t->style.fontsize = 28;
        t->style.fontcolor_r = t->style.fontcolor_g = t->style.fontcolor_b = c.colour;
        t->RebuildText();
        ASSERT_TRUE(t->texture);
        render.BeginFrame();
        render.BeginDraw();
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        auto bg = std::make_shared<qV_GeneratedTexture_Impl>();
        ASSERT_TRUE(bg->Create(2, 2, grey));
        qV_DrawParams p;
        p.matrix = qV_Matrix::Scale(64, 32) * qV_Matrix::Translation(64, 32);
        render.DrawTexture(bg, p);
        qV_DrawParams q;
        // A fractional scale and translation put the glyph edges between pixels, so the filter
        // blends edge texels with the grey below them.
        q.matrix = qV_Matrix::Scale(1.37f, 0.91f) * qV_Matrix::Translation(64.3f, 32.6f);
        render.DrawTexture(t->texture, q);
        render.EndDraw();
        int fringe = 0, text = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const Bgra px = screen.Pixel(x, y);
                const int v = px.g;
                // The grey reads about 127 to 128 in green. A value past that range, away from the
                // text's colour, is a fringe; white text counts values under 127, black text
                // values over 129.
                if (c.darkerIsFringe ? v < 127 : v > 129) ++fringe;
                if (c.darkerIsFringe ? v > 250 : v < 5) ++text;
            }
        EXPECT_EQ(fringe, 0) << "text colour " << c.colour;
        EXPECT_GT(text, 30) << "the text is there";
    }
}

} // namespace
