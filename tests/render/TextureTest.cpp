/*
 * Exercises the GL texture classes directly: loading PNG or JPEG by a name without extension,
 * padding to powers of two when the device refuses other sizes, even-sized generated textures,
 * render-target bookkeeping, pixel hit testing through a transform, and the shared content budget.
 * The fixture gives each test a GL context, a hub registered with the GL kinds and published as
 * the engine's, and a temporary folder of images. TexturePixel reads back the device texture's
 * whole padded storage, four bytes per pixel in blue, green, red, alpha order. TearDown turns
 * non-power-of-two sizes back on, because one test switches them off.
 */
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/render/qV_ResHub.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace {

// A GL context, a resource hub published as the engine's, and a folder of
// generated images.
class RenderTextureTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        qV_RegisterGlTextureKinds(hub);
        qV_Engine().resHub = &hub;
    }
    void TearDown() override {
        qV_Engine().resHub = nullptr;
        // Without this, every later test would get padded textures.
        qV_SetGlNonPowerOfTwoAllowed(true);
    }
    // A w x h PNG whose left half is transparent and right half opaque red.
    void WriteHalfPng(const std::string& file, int w, int h) {
        // Bytes are blue, green, red, alpha, so {0, 0, 255, 255} is opaque red; the loop then
        // clears the alpha of the left half.
        std::vector<uint8_t> px = SolidImage(w, h, {0, 0, 255, 255});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                px[(static_cast<size_t>(y) * w + x) * 4 + 3] = 0;
        dir.Write(file, TestImages::PngFromBgra(w, h, px));
    }
    void WriteJpeg(const std::string& file, int w, int h, Bgra colour) {
        const auto px = SolidImage(w, h, colour);
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(qV_ImageHelper::EncodeJPEG(px.data(), w, h, jpeg));
        dir.Write(file, jpeg);
    }
    static Bgra TexturePixel(const qV_Texture& t, int x, int y) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(t.GetDeviceTexture(0)->ReadPixels(px));
        // The row stride is GetTexWidth, the padded width, which can exceed GetWidth.
        const uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(t.GetTexWidth()) + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    GlTestContext gl;
    qV_ResHub hub;
    TestImages::TempDir dir;
};

} // namespace

TEST_F(RenderTextureTest, PngIsPreferredOverJpegAndGetsAHitMask) {
    WriteHalfPng("both.png", 8, 4);
    // The JPEG's 16 x 16 size differs from the PNG's 8 x 4, so the checked size shows which file
    // was used.
    WriteJpeg("both.jpg", 16, 16, {255, 0, 0, 255});
    qV_Texture_Impl tex;
    ASSERT_TRUE(tex.Load(dir.Path("both")));
    EXPECT_EQ(tex.GetWidth(), 8);
    EXPECT_EQ(tex.GetHeight(), 4);
    ASSERT_TRUE(tex.hitMask);
    EXPECT_TRUE(tex.IsTransparentAt(1, 1));
    EXPECT_FALSE(tex.IsTransparentAt(6, 1));
    EXPECT_TRUE(Near(TexturePixel(tex, 6, 2), {0, 0, 255, 255}));
}

TEST_F(RenderTextureTest, JpegLoadsWithoutHitMask) {
    WriteJpeg("photo.jpg", 16, 8, {255, 0, 0, 255});
    qV_Texture_Impl tex;
    ASSERT_TRUE(tex.Load(dir.Path("photo")));
    EXPECT_EQ(tex.GetWidth(), 16);
    EXPECT_FALSE(tex.hitMask);
    EXPECT_FALSE(tex.IsTransparentAt(0, 0));
    // JPEG is lossy, so each channel may be off by up to 4.
    EXPECT_TRUE(Near(TexturePixel(tex, 3, 3), {255, 0, 0, 255}, 4));
}

TEST_F(RenderTextureTest, BrokenPngFallsBackToJpegAndMissingFilesAreLogged) {
    // The PNG exists but does not decode; Load then takes the JPEG of the same name.
    dir.Write("fallback.png", std::string("not a png at all"));
    WriteJpeg("fallback.jpg", 4, 4, {0, 255, 0, 255});
    qV_Texture_Impl fallback;
    EXPECT_TRUE(fallback.Load(dir.Path("fallback")));

    LogCapture log;
    qV_Texture_Impl missing;
    EXPECT_FALSE(missing.Load(dir.Path("nothing")));
    EXPECT_TRUE(log.Contains("Error: texture could not find \"" + dir.Path("nothing") + "\" file!"));
    // A failed load leaves no device texture behind.
    EXPECT_EQ(missing.GetDeviceTexture(0), nullptr);
}

TEST_F(RenderTextureTest, DeviceRefusingOddSizesGetsPowerOfTwoTexture) {
    qV_SetGlNonPowerOfTwoAllowed(false);
    dir.Write("odd.png", TestImages::PngFromBgra(100, 60, SolidImage(100, 60, {1, 2, 3, 255})));
    qV_Texture_Impl tex;
    ASSERT_TRUE(tex.Load(dir.Path("odd")));
    EXPECT_EQ(tex.GetWidth(), 100);
    EXPECT_EQ(tex.GetHeight(), 60);
    // The sizes round up to the next power of two: 100 becomes 128 and 60 becomes 64. The UV rect
    // covers only the image, 100/128 = 0.78125 by 60/64 = 0.9375, and the frame rect centres it at
    // (-50, -30).
    EXPECT_EQ(tex.GetTexWidth(), 128);
    EXPECT_EQ(tex.GetTexHeight(), 64);
    EXPECT_EQ(tex.GetUVRect(0), (qV_Rect{0, 0, 0.78125f, 0.9375f}));
    EXPECT_EQ(tex.GetFrameRect(0), (qV_Rect{-50, -30, 100, 60}));
    // The padding stays transparent.
    EXPECT_TRUE(Near(TexturePixel(tex, 110, 10), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(Near(TexturePixel(tex, 99, 59), {1, 2, 3, 255}, 0));
}

TEST_F(RenderTextureTest, OversizedImageIsRefusedWithItsSize) {
    LogCapture log;
    SImageFile image;
    // A width of 70,000 rounds up to 131,072, past what the device takes, and the error reports
    // that padded size.
    image.width = 70000;
    image.height = 2;
    qV_Texture_Impl tex;
    EXPECT_FALSE(tex.LoadFromImage(image, false, "huge"));
    EXPECT_TRUE(
        log.Contains("Error: could not load \"huge\" texture. Size: 131072 x 2. Error: GL_INVALID_VALUE"));
}

TEST_F(RenderTextureTest, GeneratedTexturesAreEvenSizedAndFilled) {
    qV_GeneratedTexture_Impl filled;
    const float colour[3] = {1.0f, 0.5f, 0.0f}; // bytes 0, 1, 2: blue, green, red
    ASSERT_TRUE(filled.Create(3, 5, colour));
    // Odd sizes grow by one, so 3 x 5 becomes 4 x 6. The blue, green and red channels of 1, 0.5
    // and 0 become 255, 127 and 0, and the new corner pixel (3, 5) is filled too.
    EXPECT_EQ(filled.GetWidth(), 4);
    EXPECT_EQ(filled.GetHeight(), 6);
    EXPECT_TRUE(Near(TexturePixel(filled, 3, 5), {255, 127, 0, 255}, 0));

    qV_GeneratedTexture_Impl clear;
    // With no colour, the texture starts transparent black.
    ASSERT_TRUE(clear.Create(2, 2, nullptr));
    EXPECT_TRUE(Near(TexturePixel(clear, 1, 1), {0, 0, 0, 0}, 0));

    const auto px = SolidImage(3, 1, {9, 8, 7, 6});
    qV_GeneratedTexture_Impl fromPixels;
    ASSERT_TRUE(fromPixels.CreateFromPixels(px.data(), 3, 1));
    EXPECT_EQ(fromPixels.GetWidth(), 4);
    EXPECT_EQ(fromPixels.GetHeight(), 2);
    EXPECT_TRUE(Near(TexturePixel(fromPixels, 2, 0), {9, 8, 7, 6}, 0));
    // The pixels added by rounding 3 x 1 up to 4 x 2 stay transparent: column 3 and row 1.
    EXPECT_TRUE(Near(TexturePixel(fromPixels, 3, 0), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(Near(TexturePixel(fromPixels, 0, 1), {0, 0, 0, 0}, 0));
}

TEST_F(RenderTextureTest, RenderTargetsAreListedAndReleasedTogether) {
    const size_t before = qV_RenderTargetTexture_Impl::LiveCount();
    {
        qV_RenderTargetTexture_Impl a, b;
        EXPECT_EQ(qV_RenderTargetTexture_Impl::LiveCount(), before + 2);
        // A zero width is refused.
        EXPECT_FALSE(a.Create(0, 10, nullptr));
        ASSERT_TRUE(a.Create(5, 4, nullptr));
        ASSERT_TRUE(b.Create(8, 8, nullptr));
        EXPECT_EQ(a.GetWidth(), 6);
        // A render target does not take pixels.
        EXPECT_FALSE(a.CreateFromPixels(nullptr, 1, 1));
        // Frees the device textures of every live render target at once, while the objects
        // themselves stay counted until they are destroyed.
        ReleaseRenderTargets();
        EXPECT_EQ(a.GetDeviceTexture(0), nullptr);
        EXPECT_EQ(b.GetDeviceTexture(0), nullptr);
    }
    EXPECT_EQ(qV_RenderTargetTexture_Impl::LiveCount(), before);
}

TEST_F(RenderTextureTest, PixelHitTestFollowsAlphaAndTransform) {
    WriteHalfPng("half.png", 64, 32);
    qV_Texture_Impl tex;
    ASSERT_TRUE(tex.Load(dir.Path("half")));
    qV_DrawParams p;
    p.matrix = qV_Matrix::Translation(100, 100);
    // Centred: the image spans x 68..132, y 84..116; its left half is clear.
    EXPECT_FALSE(tex.HitTestPixel(80, 100, p));
    EXPECT_TRUE(tex.HitTestPixel(120, 100, p));
    EXPECT_FALSE(tex.HitTestPixel(140, 100, p));
    EXPECT_FALSE(tex.HitTestPixel(120, 130, p));
    // Rotated half a turn: the opaque half is now on the left.
    p.matrix = qV_Matrix::RotationZ(3.14159265f) * qV_Matrix::Translation(100, 100);
    EXPECT_TRUE(tex.HitTestPixel(80, 100, p));
    EXPECT_FALSE(tex.HitTestPixel(120, 100, p));
    // A draw offset moves the picture before the matrix.
    p.matrix = qV_Matrix::Translation(100, 100);
    // The offset moves the image 40 pixels left, so its opaque half spans x 60..92 and covers x =
    // 80.
    p.drawoff_x = -40;
    EXPECT_TRUE(tex.HitTestPixel(80, 100, p));
}

TEST_F(RenderTextureTest, TexturesShareOneContentBudget) {
    // 512 x 512 pictures decode to 1 MB each; the budget holds two.
    WriteHalfPng("one.png", 512, 512);
    WriteHalfPng("two.png", 512, 512);
    WriteHalfPng("three.png", 512, 512);
    WriteJpeg("four.jpg", 512, 512, {0, 255, 0, 255});
    const size_t base = qV_ContentBudget::Used();
    qV_ContentBudget::SetLimit(base + (size_t{2} << 20) + 1000);
    LogCapture log;
    {
        auto one = hub.GetImageTexture(dir.Path("one"));
        auto two = hub.GetImageTexture(dir.Path("two"));
        ASSERT_TRUE(one && two);
        // Exactly 2 MB is charged: the decoded pixels of the two images, nothing more.
        EXPECT_EQ(qV_ContentBudget::Used(), base + (size_t{2} << 20));
        EXPECT_FALSE(hub.GetImageTexture(dir.Path("three")));
        EXPECT_TRUE(
            log.Contains("Error: image " + dir.Path("three") + ".png needs 1 MB, more than the 0 MB left"))
            << testing::PrintToString(log.Lines());
        // The JPEG is refused the same way, so the charge follows the decoded size, not the
        // format.
        EXPECT_FALSE(hub.GetImageTexture(dir.Path("four")));
        EXPECT_TRUE(log.Contains("Error: image " + dir.Path("four") + ".jpg needs 1 MB"));
    }
    // Freed textures give their share back.
    hub.ClearUnused();
    EXPECT_EQ(qV_ContentBudget::Used(), base);
    EXPECT_TRUE(hub.GetImageTexture(dir.Path("three")));
    hub.ClearUnused();
    // The global limit is restored so later tests get the default budget.
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}
