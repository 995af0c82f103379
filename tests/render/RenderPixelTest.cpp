/*
 * Checks what the GL renderer leaves on a 64 x 64 screen, in render targets and in saved files.
 * Each fixture test starts with a frame and a draw already begun, draws through qV_Render_Impl,
 * and reads screen pixels back with a small per-channel tolerance. The fixture builds textures
 * from a colour function, covers the screen with a scaled 2 x 2 texture, and builds a two-triangle
 * strip whose u range decides between repeat and clamp. Tests that need a render target or a blur
 * end the open draw first, and a last test uses a renderer with no device at all.
 */
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "support/GlScreen.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PngRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Fields are in Bgra order b, g, r, a, so red has 255 in its third field.
constexpr Bgra kRed{0, 0, 255, 255}, kBlue{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

class RenderPixelTest : public testing::Test {
  protected:
    // Starting the frame here lets most tests draw straight away; the render-target and blur tests
    // call EndDraw before their own work.
    void SetUp() override {
        ASSERT_TRUE(screen.Ok());
        ASSERT_TRUE(render.IsInitialised());
        render.BeginFrame();
        render.BeginDraw();
    }

    // A w x h texture whose pixel (x, y) is pick(x, y).
    template <typename Pick> static std::shared_ptr<qV_Texture> Make(int w, int h, Pick pick) {
        // Pixel (x, y) goes at byte (y * w + x) * 4, written as B, G, R, A.
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Bgra c = pick(x, y);
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            }
        auto tex = std::make_shared<qV_GeneratedTexture_Impl>();
        EXPECT_TRUE(tex->CreateFromPixels(px.data(), w, h));
        return tex;
    }
    static std::shared_ptr<qV_Texture> Solid(Bgra c) {
        return Make(2, 2, [c](int, int) { return c; });
    }
    // Covers the whole 64 x 64 screen with a 2 x 2 texture.
    void FillScreen(const std::shared_ptr<qV_Texture>& tex, int blend = 0, float alpha = 1) {
        qV_DrawParams p;
        p.blendmode = blend;
        p.alpha = alpha;
        // A 2 x 2 texture scaled by 32 is 64 pixels wide, and the translation puts its centre at
        // (32, 32), so it spans 0..64 both ways.
        p.matrix = qV_Matrix::Scale(32, 32) * qV_Matrix::Translation(32, 32);
        render.DrawTexture(tex, p);
    }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }
    static std::shared_ptr<qV_Texture> HalfRedHalfBlue() {
        return Make(4, 4, [](int x, int) { return x < 2 ? kRed : kBlue; });
    }
    // Two triangles over (0, 0)-(32, 16) with u from 0 to uMax.
    static qV_VertexList Strip(float uMax) {
        qV_VertexList list;
        auto v = [&](float x, float y, float u, float vv) { list.Add({x, y, u, vv, 1, 1, 1, 1}); };
        // The two triangles share the diagonal from (32, 0) to (0, 16) and so cover the whole
        // rectangle; the repeat and clamp tests expect the list's wrap flag set when u runs to 2
        // and clear when it runs to 1.
        v(0, 0, 0, 0), v(32, 0, uMax, 0), v(0, 16, 0, 1);
        v(32, 16, uMax, 1), v(0, 16, 0, 1), v(32, 0, uMax, 0);
        return list;
    }

    GlScreen screen{64, 64};
    qV_Render_Impl& render = screen.render;
};

// The do-while makes the macro one statement; on failure it prints every channel read.
#define EXPECT_PIXEL(x, y, colour, tol)                                                                      \
    do {                                                                                                     \
        const Bgra got = Pixel(x, y);                                                                        \
        EXPECT_TRUE(Near(got, colour, tol)) << "at " << (x) << "," << (y) << ": b" << int(got.b) << " g"     \
                                            << int(got.g) << " r" << int(got.r) << " a" << int(got.a);       \
    } while (0)

} // namespace

TEST_F(RenderPixelTest, TextureLandsAtItsPlaceAndScaleTheRightWayUp) {
    auto tex =
        Make(4, 4, [](int x, int y) { return y < 2 ? (x < 2 ? kRed : kBlue) : (x < 2 ? kGreen : kWhite); });
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(4, 4) * qV_Matrix::Translation(32, 32); // covers 24..40 both ways
    render.DrawTexture(tex, p);
    render.EndDraw();
    // One pixel inside each 8 x 8 quarter: the texture's top rows land at the top of the screen.
    EXPECT_PIXEL(25, 25, kRed, 2);
    EXPECT_PIXEL(38, 25, kBlue, 2);
    EXPECT_PIXEL(25, 38, kGreen, 2);
    EXPECT_PIXEL(38, 38, kWhite, 2);
    // Just outside the 24..40 square the cleared screen stays black, with no tolerance.
    EXPECT_PIXEL(22, 30, kBlack, 0);
    EXPECT_PIXEL(30, 41, kBlack, 0);
    EXPECT_PIXEL(41, 30, kBlack, 0);
}

TEST_F(RenderPixelTest, ColourAndAlphaOfTheParamsTintTheTexture) {
    FillScreen(Solid(kWhite));
    qV_DrawParams p;
    p.color_r = 0;
    p.color_g = 0.5f;
    p.matrix = qV_Matrix::Scale(32, 32) * qV_Matrix::Translation(32, 32);
    render.DrawTexture(Solid(kWhite), p);
    render.EndDraw();
    // White tinted by r 0, g 0.5 and b left at 1 gives b 255 and g 127.5; a tolerance of 2 allows
    // either rounding.
    EXPECT_PIXEL(10, 10, (Bgra{255, 127, 0, 255}), 2);
}

// Opaque-white batches take a program without the colour; one tinted quad
// anywhere in a batch must keep the whole batch on the tinting one.
TEST_F(RenderPixelTest, WhiteAndTintedQuadsOfOneBatchKeepTheirOwnColours) {
    const auto white = Solid(kWhite);
    const Bgra tinted{255, 127, 0, 255};
    // Two passes put the tinted quad first once and second once; each pass begins with a black
    // fill over the previous pass.
    for (const bool tintedFirst : {false, true}) {
        SCOPED_TRACE(tintedFirst);
        render.BeginFrame();
        render.BeginDraw();
        FillScreen(Solid(kBlack));
        auto quad = [&](float x, bool tint) {
            qV_DrawParams p;
            if (tint) p.color_r = 0, p.color_g = 0.5f;
            p.matrix = qV_Matrix::Scale(8, 8) * qV_Matrix::Translation(x, 32);
            render.DrawTexture(white, p);
        };
        quad(16, tintedFirst);
        quad(48, !tintedFirst);
        render.EndDraw();
        EXPECT_PIXEL(16, 32, tintedFirst ? tinted : kWhite, 2);
        EXPECT_PIXEL(48, 32, tintedFirst ? kWhite : tinted, 2);
        EXPECT_PIXEL(32, 10, kBlack, 1);
    }
}

TEST_F(RenderPixelTest, BlendModesOverAKnownBackground) {
    const Bgra background{200, 100, 50, 255};
    const Bgra source{255, 128, 0, 255};
    const float alpha = 0.5f;
    struct Case {
        int mode;
        Bgra expected;
    };
    // Straight alpha blend, rounded: for green, 128 · 0.5 + 100 · 0.5 = 114.
    auto mix = [](int s, int d, float a) { return static_cast<uint8_t>(std::lround(s * a + d * (1 - a))); };
    const Case cases[] = {
        {0, {mix(255, 200, alpha), mix(128, 100, alpha), mix(0, 50, alpha), 255}},
        {1, {mix(255, 200, alpha), mix(128, 100, alpha), mix(0, 50, alpha), 255}},
        {2, {255, static_cast<uint8_t>(100 + 64), 50, 255}},                      // S·a + D, saturating
        {3, {0, static_cast<uint8_t>(100 * 127 / 255), 50, 255}},                 // D·(1 − S)
        {4, {200, static_cast<uint8_t>(std::lround(100 * 128 / 255.0)), 0, 255}}, // D·S
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        render.BeginFrame();
        render.BeginDraw();
        FillScreen(Solid(background));
        qV_DrawParams p;
        p.blendmode = c.mode;
        p.alpha = alpha;
        p.matrix = qV_Matrix::Scale(8, 8) * qV_Matrix::Translation(16, 16); // 8..24
        render.DrawTexture(Solid(source), p);
        render.EndDraw();
        // (16, 16) lies inside the 8..24 quad; (40, 40) lies outside it and must keep the
        // background.
        EXPECT_PIXEL(16, 16, c.expected, 2);
        EXPECT_PIXEL(40, 40, background, 1);
    }
}

TEST_F(RenderPixelTest, ClipRectangleCutsDrawing) {
    // Going by the pixels checked, the arguments are x, y, width, height: white fills 10..29
    // across and 20..29 down.
    ASSERT_TRUE(render.PushClipRect(10, 20, 20, 10));
    FillScreen(Solid(kWhite));
    render.PopClipRect();
    render.EndDraw();
    EXPECT_PIXEL(11, 21, kWhite, 0);
    EXPECT_PIXEL(28, 28, kWhite, 0);
    EXPECT_PIXEL(9, 25, kBlack, 0);
    EXPECT_PIXEL(31, 25, kBlack, 0);
    EXPECT_PIXEL(15, 19, kBlack, 0);
    EXPECT_PIXEL(15, 31, kBlack, 0);
}

TEST_F(RenderPixelTest, CoordinatesBeyondOneRepeatTheTexture) {
    // A 32 x 16 strip with u running 0..2: red, blue, red, blue in 8-pixel bands.
    const qV_VertexList strip = Strip(2);
    EXPECT_TRUE(strip.wrap);
    render.DrawVertices(HalfRedHalfBlue(), strip, qV_DrawParams{});
    render.EndDraw();
    // With u running to 2 over 32 pixels, the texture repeats every 16 pixels and each colour band
    // is 8 wide: 0..8 red, 8..16 blue, 16..24 red, 24..32 blue.
    EXPECT_PIXEL(2, 8, kRed, 2);
    EXPECT_PIXEL(13, 8, kBlue, 2);
    EXPECT_PIXEL(18, 8, kRed, 2);
    EXPECT_PIXEL(29, 8, kBlue, 2);
}

TEST_F(RenderPixelTest, CoordinatesWithinOneClampAtTheEdge) {
    // u stays within 1: the right end stretches the last texel, no repeat.
    const qV_VertexList strip = Strip(1);
    EXPECT_FALSE(strip.wrap);
    render.DrawVertices(HalfRedHalfBlue(), strip, qV_DrawParams{});
    render.EndDraw();
    // With u to 1 the texture spans the strip once, red on 0..16 and blue on 16..32; the last
    // column takes the edge texel rather than wrapping to red.
    EXPECT_PIXEL(31, 8, kBlue, 2);
    EXPECT_PIXEL(1, 8, kRed, 2);
}

TEST_F(RenderPixelTest, IndexedTrianglesDraw) {
    qV_VertexList list;
    list.Add({0, 0, 0, 0, 1, 1, 1, 1});
    list.Add({16, 0, 1, 0, 1, 1, 1, 1});
    list.Add({0, 16, 0, 1, 1, 1, 1, 1});
    list.Add({16, 16, 1, 1, 1, 1, 1, 1});
    qV_IndexList idx;
    // Two triangles sharing the 1-2 edge cover the 16 x 16 square; column 18 lies outside it.
    idx.indices = {0, 1, 2, 3, 2, 1};
    render.DrawIndexed(Solid(kGreen), list, idx, qV_DrawParams{});
    render.EndDraw();
    EXPECT_PIXEL(2, 2, kGreen, 0);
    EXPECT_PIXEL(14, 14, kGreen, 0);
    EXPECT_PIXEL(18, 8, kBlack, 0);
}

// Index lists come from resource files: one naming a vertex the list does
// not have is skipped whole with one log line, and the rest of the frame
// draws as usual.
TEST_F(RenderPixelTest, AnIndexListNamingMissingVerticesIsSkipped) {
    LogCapture log;
    qV_VertexList list;
    list.Add({0, 0, 0, 0, 1, 1, 1, 1});
    list.Add({16, 0, 1, 0, 1, 1, 1, 1});
    list.Add({0, 16, 0, 1, 1, 1, 1, 1});
    qV_IndexList idx;
    // Index 7 is past the three vertices. Drawn twice, the list yields a single log line, and even
    // the first triangle, whose indices are valid, leaves (2, 2) black.
    idx.indices = {0, 1, 2, 0, 2, 7};
    for (int i = 0; i < 2; ++i)
        render.DrawIndexed(Solid(kGreen), list, idx, qV_DrawParams{});
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(4, 4) * qV_Matrix::Translation(40, 40);
    render.DrawTexture(Solid(kBlue), p);
    render.EndDraw();
    EXPECT_PIXEL(2, 2, kBlack, 0);
    // The blue quad, 2 x 2 scaled by 4 around (40, 40), covers 36..44 and shows that the rest of
    // the frame still draws.
    EXPECT_PIXEL(40, 40, kBlue, 0);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Error. Indexed draw refers to missing vertices; skipped."});
}

TEST_F(RenderPixelTest, RenderTargetContentReadsBackTopRowFirst) {
    render.EndDraw();
    ASSERT_TRUE(render.BeginRenderTarget(16, 8));
    auto tex = Make(2, 2, [](int, int y) { return y == 0 ? kRed : kGreen; });
    qV_DrawParams p;
    // Scale 8 by 4 and centre (8, 4) stretch the 2 x 2 texture across all 16 x 8 of the target.
    p.matrix = qV_Matrix::Scale(8, 4) * qV_Matrix::Translation(8, 4); // fills 16 x 8
    render.DrawTexture(tex, p);
    auto target = render.EndRenderTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetWidth(), 16);
    EXPECT_EQ(target->GetHeight(), 8);
    std::vector<uint8_t> px;
    // Row 0 of the read-back data is the target's top row, so red from texture row 0 is found at y
    // 0.
    ASSERT_TRUE(target->GetDeviceTexture(0)->ReadPixels(px));
    auto at = [&](int x, int y) {
        const uint8_t* q = &px[(static_cast<size_t>(y) * 16 + x) * 4];
        return Bgra{q[0], q[1], q[2], q[3]};
    };
    EXPECT_TRUE(Near(at(3, 0), kRed));
    EXPECT_TRUE(Near(at(12, 7), kGreen));

    // Drawn on screen it keeps its orientation.
    render.BeginDraw();
    qV_DrawParams onScreen;
    // Unscaled, the 16 x 8 target centred at (32, 32) spans 24..40 by 28..36; red row 28 on top
    // means no flip.
    onScreen.matrix = qV_Matrix::Translation(32, 32); // 24..40 x 28..36
    render.DrawTexture(target, onScreen);
    render.EndDraw();
    EXPECT_PIXEL(30, 28, kRed, 2);
    EXPECT_PIXEL(30, 35, kGreen, 2);
}

TEST_F(RenderPixelTest, ScreenClipDoesNotCutARenderTarget) {
    // A 2 x 2 screen clip is active when the target begins; the target gets its own full-size
    // clip, and the screen clip returns after EndRenderTarget.
    ASSERT_TRUE(render.PushClipRect(0, 0, 2, 2));
    ASSERT_TRUE(render.BeginRenderTarget(8, 8));
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{0, 0, 8, 8}));
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(4, 4) * qV_Matrix::Translation(4, 4);
    render.DrawTexture(Solid(kBlue), p);
    auto target = render.EndRenderTarget();
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{0, 0, 2, 2}));
    render.PopClipRect();
    ASSERT_TRUE(target);
    std::vector<uint8_t> px;
    ASSERT_TRUE(target->GetDeviceTexture(0)->ReadPixels(px));
    // Byte (7 * 8 + 7) * 4 is the blue channel of the bottom-right pixel, well outside the 2 x 2
    // screen clip, so 255 shows the clip did not cut the drawing.
    EXPECT_EQ(px[(7 * 8 + 7) * 4], 255);
}

TEST_F(RenderPixelTest, BrightnessOverlay) {
    const Bgra grey{100, 100, 100, 255};
    struct Case {
        float brightness;
        Bgra expected;
    };
    const Case cases[] = {
        {1.0f, grey},
        // White added at alpha (1.5 - 1) * 0.15 * 2 = 0.15: 100 + 38.25.
        {1.5f, {138, 138, 138, 255}},
        {0.7f, {70, 70, 70, 255}}, // black at alpha 0.3: 100 · 0.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        render.BeginFrame();
        render.BeginDraw();
        FillScreen(Solid(grey));
        render.EndDraw();
        // Brightness is set after EndDraw and shows in pixels read after EndFrame; two opposite
        // corners are checked so the overlay must cover the whole screen.
        render.SetBrightness(c.brightness);
        render.EndFrame();
        EXPECT_PIXEL(5, 60, c.expected, 2);
        EXPECT_PIXEL(60, 5, c.expected, 2);
    }
}

TEST_F(RenderPixelTest, LineIsDrawnThroughTheMatrix) {
    qV_DrawParams p;
    p.matrix = qV_Matrix::Translation(0, 10);
    // The line runs along y 0.5, and the translation moves it to y 10.5, the middle of pixel row
    // 10; row 12 must stay black.
    render.DrawLine(4, 0.5f, 60, 0.5f, {0, 1, 0}, p);
    render.EndDraw();
    EXPECT_PIXEL(30, 10, kGreen, 0);
    EXPECT_PIXEL(30, 12, kBlack, 0);
}

TEST_F(RenderPixelTest, BlurKeepsTheCentreAndSpreadsTheEdge) {
    render.EndDraw();
    auto tex = Make(8, 8, [](int x, int y) {
        return (x >= 2 && x < 6 && y >= 2 && y < 6) ? kWhite : Bgra{0, 0, 0, 0};
    });
    auto blurred = render.BlurTexture(tex, 0, 0, 2);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->GetWidth(), 8);
    std::vector<uint8_t> px;
    ASSERT_TRUE(blurred->GetDeviceTexture(0)->ReadPixels(px));
    auto alphaAt = [&](int x, int y) { return px[(static_cast<size_t>(y) * 8 + x) * 4 + 3]; };
    // The centre pixel of the opaque 4 x 4 block keeps full alpha after the blur.
    EXPECT_EQ(alphaAt(4, 4), 255);
    EXPECT_GT(alphaAt(0, 3), 0); // reached by the taps two pixels off
    EXPECT_LT(alphaAt(0, 3), 255);
    // A null texture gives a null result rather than a blurred one.
    EXPECT_EQ(render.BlurTexture(nullptr, 4, 4, 1), nullptr);
}

// Screenshots and picture checks read the back buffer through qV_Render,
// whatever the device.
TEST_F(RenderPixelTest, BackBufferSavesAsPngAndJpeg) {
    FillScreen(Solid(kRed));
    render.EndDraw();
    // Reading through the base class reference exercises qV_Render's interface, not the GL
    // subclass directly.
    const qV_Render& device = render;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(device.ReadBackBuffer(px, w, h));
    ASSERT_EQ(w, 64);
    // Byte 2 of a B,G,R,A pixel is red.
    EXPECT_EQ(px[2], 255);
    const std::string base = testing::TempDir() + "quovix_shot";
    EXPECT_TRUE(device.SaveBackBuffer(base + ".png"));
    EXPECT_TRUE(device.SaveBackBuffer(base + ".jpg"));
    RgbaPicture saved;
    ASSERT_TRUE(ReadPngFile(base + ".png", saved));
    EXPECT_EQ(saved.width, 64);
    EXPECT_EQ(saved.rgba[0], 255); // red, in R,G,B,A order
    EXPECT_EQ(saved.rgba[2], 0);
    // The temporary files are removed so later runs start without them.
    std::remove((base + ".png").c_str());
    std::remove((base + ".jpg").c_str());
}

// A renderer without a device has no picture: one log line, no file.
TEST(RenderBackBuffer, WithoutADeviceNothingIsReadOrWritten) {
    // Overriding only DrawLine leaves qV_Render's own back-buffer reading, which has no device to
    // read from.
    class NoDevice : public qV_Render {
      public:
        void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
    } render;
    render.Init(8, 8);
    std::vector<uint8_t> px(4);
    // The vector and the width start non-empty and non-zero, so the checks below show that a
    // failed read clears them.
    int w = 1, h = 1;
    EXPECT_FALSE(render.ReadBackBuffer(px, w, h));
    EXPECT_TRUE(px.empty());
    EXPECT_EQ(w, 0);
    LogCapture log;
    const std::string path = testing::TempDir() + "quovix_no_device.png";
    EXPECT_FALSE(render.SaveBackBuffer(path));
    EXPECT_TRUE(log.Contains("could not read the back buffer"));
    EXPECT_FALSE(std::filesystem::exists(path));
}
