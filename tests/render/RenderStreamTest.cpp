// The streaming path of the GL renderer: quads through the shared index
// buffer, a vertex stream small enough to wrap (or be orphaned) many times in
// one frame, and opaque batches drawn without blending.
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "tests/support/GlScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Mode = qV_Render_Impl::StreamMode;
constexpr int kSize = 64;
// Ten quads per piece of the stream, whichever way it is kept.
constexpr size_t kTinyStream = 10 * 4 * 24 * qV_GlStreamBuffer::kSegments;

std::shared_ptr<qV_Texture> Solid(Bgra c, int w = 2, int h = 2) {
    auto tex = std::make_shared<qV_GeneratedTexture_Impl>();
    const auto px = SolidImage(w, h, c);
    EXPECT_TRUE(tex->CreateFromPixels(px.data(), w, h));
    return tex;
}

// A quad covering exactly the pixel (x, y) with a 2 x 2 texture.
qV_DrawParams PixelQuad(int x, int y) {
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(0.5f, 0.5f) * qV_Matrix::Translation(x + 0.5f, y + 0.5f);
    return p;
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(static_cast<int>(v * 255.0f));
}

class RenderStreamTest : public testing::TestWithParam<Mode> {
  protected:
    void SetUp() override { ASSERT_TRUE(screen.Ok()); }
    // The stream's options take effect at the renderer's next Init.
    void Start(size_t streamBytes) {
        render.SetStreamOptions(GetParam(), streamBytes);
        render.Init(kSize, kSize);
        ASSERT_TRUE(render.IsInitialised());
        render.BeginFrame();
        render.BeginDraw();
    }
    std::vector<uint8_t> Screen() {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(render.ReadBackBuffer(px, w, h));
        return px;
    }
    static Bgra At(const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    GlScreen screen{kSize, kSize};
    qV_Render_Impl& render = screen.render;
};

std::string ModeName(const testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::Orphan ? "Orphan" : "PersistentRing";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Modes, RenderStreamTest, testing::Values(Mode::Orphan, Mode::PersistentRing),
                         ModeName);

// Every pixel of the screen is its own quad with its own colour: 4,096 quads
// through a stream that holds ten, over three frames.
TEST_P(RenderStreamTest, MoreQuadsThanTheStreamHoldsLandEachInItsPlace) {
    Start(kTinyStream);
    auto white = Solid({255, 255, 255, 255});
    auto red = Solid({0, 0, 255, 255}), blue = Solid({255, 0, 0, 255});
    struct Case {
        const char* what;
        // The texture and blend mode of quad i (one batch, or a batch per quad).
        std::function<std::shared_ptr<qV_Texture>(int)> texture;
        int blend;
        int batches;
    };
    const Case cases[] = {
        {"one batch", [&](int) { return white; }, 0, 1},
        {"a batch per quad", [&](int i) { return i % 2 ? white : red; }, 0, kSize * kSize},
        {"additive", [&](int i) { return i % 3 ? white : blue; }, 2, 2731},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render.BeginFrame();
        render.BeginDraw();
        for (int i = 0; i < kSize * kSize; ++i) {
            qV_DrawParams p = PixelQuad(i % kSize, i / kSize);
            p.color_r = (i % kSize) / 63.0f;
            p.color_g = (i / kSize) / 63.0f;
            p.blendmode = c.blend;
            render.DrawTexture(c.texture(i), p);
        }
        render.EndDraw();
        EXPECT_EQ(qV_Render::GetNumDrawCalls(), c.batches);
        const auto px = Screen();
        int wrong = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            const int x = i % kSize, y = i / kSize;
            // Texture times the quad's colour (blue 1); each pixel is drawn once over black.
            const auto tex = c.texture(i);
            Bgra expected{255, Channel(y / 63.0f), Channel(x / 63.0f), 255};
            if (tex == red) expected = {0, 0, Channel(x / 63.0f), 255};
            if (tex == blue) expected = {255, 0, 0, 255};
            if (!Near(At(px, x, y), expected, 0)) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_GT(render.StreamRenewals(), 10u);
}

// Triangles from DrawVertices and quads share a batch in the order they came.
TEST_P(RenderStreamTest, TrianglesAndQuadsOfOneBatchKeepTheirOrder) {
    Start(kTinyStream);
    auto white = Solid({255, 255, 255, 255});
    qV_VertexList triangles; // covers the left half of the screen, red
    auto v = [&](float x, float y) { triangles.Add({x, y, 0, 0, 1, 0, 0, 1}); };
    v(0, 0), v(32, 0), v(0, 64), v(32, 64), v(0, 64), v(32, 0);
    qV_DrawParams greenOverLeftHalf;
    greenOverLeftHalf.color_r = greenOverLeftHalf.color_b = 0;
    greenOverLeftHalf.matrix = qV_Matrix::Scale(16, 32) * qV_Matrix::Translation(16, 32);

    render.DrawVertices(white, triangles, qV_DrawParams{});
    render.DrawTexture(white, greenOverLeftHalf); // drawn after: on top
    render.EndDraw();
    EXPECT_TRUE(Near(ReadBackBufferPixel(10, 10, kSize), {0, 255, 0, 255}, 0));

    render.BeginFrame();
    render.BeginDraw();
    render.DrawTexture(white, greenOverLeftHalf);
    render.DrawVertices(white, triangles, qV_DrawParams{}); // now the triangles are on top
    render.EndDraw();
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 1);
    EXPECT_TRUE(Near(ReadBackBufferPixel(10, 10, kSize), {0, 0, 255, 255}, 0));
}

// Lines, explicit index lists and render targets between quad batches, all
// through a stream that wraps on the way.
TEST_P(RenderStreamTest, LinesIndexedListsAndTargetsBetweenQuadBatches) {
    Start(kTinyStream);
    auto blue = Solid({255, 0, 0, 255});
    auto green = Solid({0, 255, 0, 255});
    for (int i = 0; i < 25; ++i)
        render.DrawTexture(blue, PixelQuad(i, 0));
    render.DrawLine(0, 10.5f, 64, 10.5f, {1, 1, 1}, qV_DrawParams{});
    qV_VertexList quad;
    for (int i = 0; i < 4; ++i)
        quad.Add({40.0f + float(i % 2) * 8, 40.0f + float(i / 2) * 8, 0, 0, 1, 1, 1, 1});
    qV_IndexList idx;
    idx.indices = {0, 1, 2, 3, 2, 1};
    render.DrawIndexed(green, quad, idx, qV_DrawParams{});

    ASSERT_TRUE(render.BeginRenderTarget(16, 16));
    for (int i = 0; i < 25; ++i)
        render.DrawTexture(green, PixelQuad(i % 16, i / 16));
    auto target = render.EndRenderTarget();
    ASSERT_TRUE(target);
    // A batch right after the target, then the target itself.
    for (int i = 0; i < 25; ++i)
        render.DrawTexture(blue, PixelQuad(i, 20));
    qV_DrawParams onScreen;
    onScreen.matrix = qV_Matrix::Translation(8, 38); // 0..16 x 30..46
    render.DrawTexture(target, onScreen);
    render.EndDraw();

    const auto px = Screen();
    const Bgra kBlue{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};
    EXPECT_TRUE(Near(At(px, 0, 0), kBlue, 0));
    EXPECT_TRUE(Near(At(px, 24, 0), kBlue, 0));
    EXPECT_TRUE(Near(At(px, 25, 0), kBlack, 0));
    EXPECT_TRUE(Near(At(px, 30, 10), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(Near(At(px, 44, 44), kGreen, 0));
    EXPECT_TRUE(Near(At(px, 24, 20), kBlue, 0));
    EXPECT_TRUE(Near(At(px, 3, 30), kGreen, 2));  // row 0 of the target
    EXPECT_TRUE(Near(At(px, 8, 31), kGreen, 2));  // its pixel (8, 1)
    EXPECT_TRUE(Near(At(px, 12, 40), kBlack, 2)); // transparent in the target
}

// One batch of 20,000 quads is 80,000 vertices: past what 16-bit indices reach.
TEST_P(RenderStreamTest, QuadIndicesGrowPast65535Vertices) {
    Start(16u << 20); // a piece of the stream holds the whole batch
    auto white = Solid({255, 255, 255, 255});
    for (int i = 0; i < 19999; ++i) {
        qV_DrawParams p = PixelQuad(0, 0);
        p.color_g = p.color_r = 0; // blue
        render.DrawTexture(white, p);
    }
    render.DrawTexture(white, PixelQuad(10, 10)); // quad 19,999, white
    render.EndDraw();
    EXPECT_EQ(render.GetDeviceDrawCalls(), 1);
    EXPECT_TRUE(render.QuadIndicesAre32Bit());
    EXPECT_GE(render.QuadIndexCapacity(), 20000u);
    EXPECT_TRUE(Near(ReadBackBufferPixel(10, 10, kSize), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(Near(ReadBackBufferPixel(0, 0, kSize), {255, 0, 0, 255}, 0));
}

// Opaque textures drawn with normal blending and full alpha skip blending;
// the picture must be the blended one.
TEST_P(RenderStreamTest, OpaqueBatchesGiveTheBlendedPicture) {
    Start(qV_Render_Impl::kStreamBufferBytes);
    // The same picture twice: once opaque, once with one pixel (far outside
    // the probed area) at alpha 254, which keeps the whole texture blended.
    auto image = [](bool translucentCorner) {
        std::vector<uint8_t> px(16 * 16 * 4);
        for (int i = 0; i < 256; ++i) {
            px[i * 4] = static_cast<uint8_t>(i);
            px[i * 4 + 1] = static_cast<uint8_t>(255 - i);
            px[i * 4 + 2] = static_cast<uint8_t>(i * 7);
            px[i * 4 + 3] = 255;
        }
        if (translucentCorner) px[3] = 254;
        auto tex = std::make_shared<qV_GeneratedTexture_Impl>();
        EXPECT_TRUE(tex->CreateFromPixels(px.data(), 16, 16));
        return tex;
    };
    auto opaque = image(false), blended = image(true);
    ASSERT_TRUE(opaque->GetDeviceTexture(0)->IsOpaque());
    ASSERT_FALSE(blended->GetDeviceTexture(0)->IsOpaque());
    auto background = Solid({40, 80, 120, 255});

    struct Case {
        const char* what;
        float alpha, red;
        int blend;
        bool blendingSkipped;
    };
    const Case cases[] = {
        {"plain", 1, 1, 0, true},      {"tinted", 1, 0.3f, 0, true}, {"blend mode 1", 1, 1, 1, true},
        {"faded", 0.5f, 1, 0, false},  {"additive", 1, 1, 2, false}, {"multiply", 1, 1, 4, false},
        {"darken", 1, 0.5f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pictures[2];
        for (int pass = 0; pass < 2; ++pass) {
            render.BeginFrame();
            render.BeginDraw();
            qV_DrawParams full;
            full.matrix = qV_Matrix::Scale(32, 32) * qV_Matrix::Translation(32, 32);
            render.DrawTexture(background, full);
            qV_DrawParams p;
            p.alpha = c.alpha;
            p.color_r = c.red;
            p.blendmode = c.blend;
            // Rotated and scaled so filtering mixes neighbouring pixels.
            p.matrix =
                qV_Matrix::RotationZ(0.3f) * qV_Matrix::Scale(2.5f, 2.5f) * qV_Matrix::Translation(30, 34);
            render.DrawTexture(pass == 0 ? opaque : blended, p);
            render.EndDraw();
            if (pass == 0) {
                EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_FALSE, c.blendingSkipped);
            }
            pictures[pass] = Screen();
        }
        int differ = 0;
        // The probed square stays clear of texel (0, 0) and its neighbours.
        for (int y = 26; y < 42; ++y)
            for (int x = 26; x < 42; ++x)
                if (!Near(At(pictures[0], x, y), At(pictures[1], x, y), 0)) ++differ;
        EXPECT_EQ(differ, 0);
        // Faded or other modes show the background through.
        if (!c.blendingSkipped) {
            const auto bg = At(pictures[0], 2, 2);
            EXPECT_TRUE(Near(bg, {40, 80, 120, 255}, 0));
        }
    }
}

TEST(DeviceTextureOpacity, DecidedByEveryUploadedPixel) {
    GlTestContext gl{8, 8};
    ASSERT_TRUE(gl.Ok());
    GLenum error = GL_NO_ERROR;
    const auto opaque = SolidImage(4, 4, {1, 2, 3, 255});
    auto almost = opaque;
    almost[4 * 4 * 4 - 1] = 254;
    const auto clear = SolidImage(4, 4, {0, 0, 0, 0});

    auto tex = qV_DeviceTexture::Allocate(4, 4, false, opaque.data(), error);
    ASSERT_TRUE(tex);
    EXPECT_TRUE(tex->IsOpaque());
    tex->Upload(0, 0, 4, 4, almost.data());
    EXPECT_FALSE(tex->IsOpaque()) << "one pixel at alpha 254";
    tex->Upload(0, 0, 2, 2, opaque.data());
    EXPECT_FALSE(tex->IsOpaque()) << "an opaque part leaves the rest as it was";
    tex->Upload(0, 0, 4, 4, opaque.data());
    EXPECT_TRUE(tex->IsOpaque()) << "the whole texture replaced";
    tex->Upload(1, 1, 2, 2, clear.data());
    EXPECT_FALSE(tex->IsOpaque());

    EXPECT_FALSE(qV_DeviceTexture::Allocate(4, 4, false, nullptr, error)->IsOpaque()) << "no pixels yet";
    auto target = qV_DeviceTexture::Allocate(4, 4, true, opaque.data(), error);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->IsOpaque()) << "render targets are drawn by the device";
}
