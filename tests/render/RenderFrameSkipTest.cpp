// Frames that repeat the presented one are not drawn; every other frame is,
// and the picture is always what a full redraw gives. Every case runs with
// frames drawn in full and with partial redraw through a kept copy of the
// picture (the back buffer is painted over between frames, as a swap may
// leave it).
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "support/GlScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr Bgra kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kGrey{100, 100, 100, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

std::vector<uint8_t> Pixels(Bgra c) {
    return SolidImage(2, 2, c);
}

std::shared_ptr<qV_GeneratedTexture_Impl> Solid(Bgra c) {
    auto tex = std::make_shared<qV_GeneratedTexture_Impl>();
    const auto px = Pixels(c);
    EXPECT_TRUE(tex->CreateFromPixels(px.data(), 2, 2));
    return tex;
}

// A quad of size x size pixels with its top left corner at (x, y), drawn
// with a 2 x 2 texture.
qV_DrawParams At(float x, float y, float size = 16) {
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(size / 2, size / 2) * qV_Matrix::Translation(x + size / 2, y + size / 2);
    return p;
}

// What one frame draws: a grey background, a sprite, and whatever extra
// work a case adds.
struct Scene {
    std::shared_ptr<qV_Texture> background;
    std::shared_ptr<qV_Texture> sprite;
    float spriteX = 8;
    float alpha = 1;
    int blend = 0;
    bool clipped = false;
    bool extraSprite = false;
    float brightness = 1;
    std::function<void(qV_Render_Impl&)> extra;
};

using PartialMode = qV_Render_Impl::PartialMode;

class RenderFrameSkipTest : public testing::TestWithParam<PartialMode> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Ok());
        render.SetPartialRedraw(GetParam());
        render.Init(kSize, kSize);
        ASSERT_TRUE(render.IsInitialised());
        ASSERT_EQ(render.ActivePartialMode(), GetParam());
        scene.background = Solid(kGrey);
        scene.sprite = Solid(kRed);
    }

    void DrawFrame(const Scene& s) {
        render.BeginFrame();
        render.BeginDraw();
        render.DrawTexture(s.background, At(0, 0, kSize));
        if (s.clipped) {
            ASSERT_TRUE(render.PushClipRect(0, 0, 16, 64));
        }
        qV_DrawParams p = At(s.spriteX, 8);
        p.alpha = s.alpha;
        p.blendmode = s.blend;
        render.DrawTexture(s.sprite, p);
        if (s.clipped) render.PopClipRect();
        if (s.extraSprite) render.DrawTexture(s.sprite, At(40, 40, 8));
        if (s.extra) s.extra(render);
        render.EndDraw();
        render.SetBrightness(s.brightness);
        render.EndFrame();
    }

    // Paints the back buffer over, as a swap may leave it: what the
    // renderer shows afterwards cannot come from what was there.
    static void Scribble() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kSize, kSize);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::vector<uint8_t> Screen() {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(render.ReadBackBuffer(px, w, h));
        return px;
    }

    // The picture of the scene drawn in one full frame.
    std::vector<uint8_t> FullRedraw(const Scene& s) {
        render.ForceRedraw();
        DrawFrame(s);
        EXPECT_FALSE(render.FrameUnchanged());
        return Screen();
    }

    static Bgra PixelOf(const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Draws the scene and expects it drawn (or not), then the picture the
    // renderer shows to be the full redraw's, byte for byte.
    void ExpectFrame(const Scene& s, bool drawn) {
        Scribble();
        DrawFrame(s);
        EXPECT_EQ(render.FrameUnchanged(), !drawn);
        if (drawn)
            EXPECT_GT(render.GetDeviceDrawCalls(), 0);
        else
            EXPECT_EQ(render.GetDeviceDrawCalls(), 0);
        // Drawn: nothing of the scribble is left. Not drawn: nothing touched it.
        const Bgra corner = ReadBackBufferPixel(60, 2, kSize);
        EXPECT_EQ(corner.r == 255 && corner.b == 255 && corner.g == 0, !drawn);
        // The full redraw then stays the presented frame.
        const auto shown = Screen();
        EXPECT_EQ(shown, FullRedraw(s));
    }

    GlScreen screen{kSize, kSize};
    qV_Render_Impl& render = screen.render;
    Scene scene;
};

} // namespace

TEST_P(RenderFrameSkipTest, AnUnchangedFrameIssuesNoDeviceWorkAndShowsTheSamePicture) {
    DrawFrame(scene);
    EXPECT_FALSE(render.FrameUnchanged()) << "the first frame is always drawn";
    EXPECT_GT(render.GetDeviceDrawCalls(), 0);
    const auto first = Screen();
    EXPECT_TRUE(Near(PixelOf(first, 10, 10), kRed, 0));
    EXPECT_TRUE(Near(PixelOf(first, 40, 40), kGrey, 0));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Scribble();
        DrawFrame(scene);
        EXPECT_TRUE(render.FrameUnchanged());
        EXPECT_EQ(render.GetDeviceDrawCalls(), 0);
        EXPECT_EQ(qV_Render::GetNumDrawCalls(), 2) << "the engine's batches are still counted";
        EXPECT_TRUE(Near(ReadBackBufferPixel(40, 40, kSize), {255, 0, 255, 255}, 0)) << "nothing was drawn";
    }
    // Reading the picture draws the presented frame into the back buffer again.
    EXPECT_EQ(Screen(), first);
}

// Every change between two frames makes the second one drawn; the frame
// after it, equal again, is not.
TEST_P(RenderFrameSkipTest, ChangedFramesAreDrawn) {
    // A texture object that is destroyed and made again in the same place.
    alignas(qV_GeneratedTexture_Impl) unsigned char storage[sizeof(qV_GeneratedTexture_Impl)];
    auto* inPlace = new (storage) qV_GeneratedTexture_Impl;
    const auto red = Pixels(kRed), green = Pixels(kGreen);
    ASSERT_TRUE(inPlace->CreateFromPixels(red.data(), 2, 2));
    const std::shared_ptr<qV_Texture> inPlaceRef(std::shared_ptr<void>(), inPlace);

    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        Bgra probe; // at (10, 10)
    };
    const Case cases[] = {
        {"sprite moved one pixel", [](Scene& s) { s.spriteX = 7; }, kRed},
        {"alpha", [](Scene& s) { s.alpha = 0.5f; }, {50, 50, 177, 255}},
        {"blend mode", [](Scene& s) { s.blend = 2; }, {100, 100, 255, 255}},
        {"clip", [](Scene& s) { s.clipped = true; }, kRed},
        {"one batch more", [](Scene& s) { s.extraSprite = true; }, kRed},
        {"one batch fewer", [](Scene& s) { s.extraSprite = false; }, kRed},
        {"other texture", [](Scene& s) { s.sprite = Solid(kBlue); }, kBlue},
        {"pixels uploaded again into the same texture",
         [&](Scene& s) {
             s.sprite = Solid(kBlue);
             // Draw it once as it is, so the change below is under one object.
             DrawFrame(s);
             const auto px = Pixels(kGreen);
             std::static_pointer_cast<qV_GeneratedTexture_Impl>(s.sprite)->deviceTexture->Upload(0, 0, 2, 2,
                                                                                                 px.data());
         },
         kGreen},
        {"a new texture in the same place",
         [&](Scene& s) {
             s.sprite = inPlaceRef;
             DrawFrame(s);
             inPlace->~qV_GeneratedTexture_Impl();
             inPlace = new (storage) qV_GeneratedTexture_Impl;
             ASSERT_TRUE(inPlace->CreateFromPixels(green.data(), 2, 2));
         },
         kGreen},
        {"brightness down", [](Scene& s) { s.brightness = 0.5f; }, {0, 0, 127, 255}},
        {"brightness up", [](Scene& s) { s.brightness = 1.5f; }, {38, 38, 255, 255}},
    };
    DrawFrame(scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene changed = scene;
        c.change(changed);
        ExpectFrame(changed, true);
        EXPECT_TRUE(Near(PixelOf(Screen(), 10, 10), c.probe, 2));
        ExpectFrame(changed, false);
    }
    inPlace->~qV_GeneratedTexture_Impl();
}

// Work outside plain batches is drawn at once, and a frame holding it is
// drawn even when it repeats the last one.
TEST_P(RenderFrameSkipTest, FramesWithTargetsOrLinesAreAlwaysDrawn) {
    struct Case {
        const char* what;
        std::function<void(qV_Render_Impl&)> extra;
        int x, y;
        Bgra probe;
    };
    const auto green = Solid(kGreen);
    const Case cases[] = {
        {"line",
         [](qV_Render_Impl& r) {
             r.DrawLine(0, 50.5f, 64, 50.5f, {1, 1, 1}, qV_DrawParams{});
         },
         30, 50, kWhite},
        {"render target",
         [&](qV_Render_Impl& r) {
             ASSERT_TRUE(r.BeginRenderTarget(8, 8));
             r.DrawTexture(green, At(0, 0, 8));
             auto target = r.EndRenderTarget();
             r.DrawTexture(target, At(48, 48, 8));
         },
         50, 50, kGreen},
        {"blur",
         [&](qV_Render_Impl& r) {
             auto blurred = r.BlurTexture(green, 8, 8, 0);
             r.DrawTexture(blurred, At(48, 48, 8));
         },
         52, 52, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = scene;
        s.extra = c.extra;
        DrawFrame(s);
        ExpectFrame(s, true);
        EXPECT_TRUE(Near(PixelOf(Screen(), c.x, c.y), c.probe, 2));
        EXPECT_TRUE(Near(PixelOf(Screen(), 10, 10), kRed, 0)) << "the plain batches before it";
        // Without it the frame may be skipped again once it has been shown.
        DrawFrame(scene);
        ExpectFrame(scene, false);
    }
}

// Explicit index lists (grids, particles) are recorded like other batches:
// a frame that repeats one is not drawn, and any change to its vertices or
// indices is.
TEST_P(RenderFrameSkipTest, IndexListsAreRecordedLikeOtherBatches) {
    const auto green = Solid(kGreen);
    // A square at (x, 48), 8 pixels wide, through two indexed triangles;
    // `triangles` of them are drawn.
    auto withList = [&](float x, size_t triangles) {
        Scene s = scene;
        s.extra = [=](qV_Render_Impl& r) {
            qV_VertexList quad;
            for (int i = 0; i < 4; ++i)
                quad.Add({x + float(i % 2) * 8, 48.0f + float(i / 2) * 8, 0, 0, 1, 1, 1, 1});
            qV_IndexList idx;
            idx.indices = {0, 1, 2, 3, 2, 1};
            idx.indices.resize(triangles * 3);
            r.DrawIndexed(green, quad, idx, qV_DrawParams{});
        };
        return s;
    };
    const Scene still = withList(48, 2);
    DrawFrame(still);
    EXPECT_TRUE(Near(PixelOf(Screen(), 54, 54), kGreen, 0));
    ExpectFrame(still, false);

    const Scene moved = withList(40, 2);
    ExpectFrame(moved, true);
    EXPECT_TRUE(Near(PixelOf(Screen(), 41, 50), kGreen, 0));
    EXPECT_TRUE(Near(PixelOf(Screen(), 50, 50), kGrey, 0)) << "where it was";
    ExpectFrame(moved, false);

    const Scene halved = withList(40, 1); // the upper left triangle only
    ExpectFrame(halved, true);
    EXPECT_TRUE(Near(PixelOf(Screen(), 41, 49), kGreen, 0));
    EXPECT_TRUE(Near(PixelOf(Screen(), 46, 54), kGrey, 0));
    ExpectFrame(halved, false);
}

TEST_P(RenderFrameSkipTest, ForcedRedrawsAndResetsDrawTheNextFrame) {
    DrawFrame(scene);
    ExpectFrame(scene, false);
    render.ForceRedraw();
    ExpectFrame(scene, true);
    ExpectFrame(scene, false);
    // A device reset (new size or lost context) starts over.
    render.Shutdown();
    render.Init(kSize, kSize);
    ASSERT_TRUE(render.IsInitialised());
    ExpectFrame(scene, true);
    ExpectFrame(scene, false);
}

// A texture whose pixels change while a record of it waits to be drawn: the
// record draws the pixels it was recorded with, as drawing at once would.
TEST_P(RenderFrameSkipTest, PendingRecordsDrawTheTexturesAsTheyWereWhenRecorded) {
    auto sprite = Solid(kRed);
    const auto red = Pixels(kRed), green = Pixels(kGreen);
    scene.sprite = sprite;
    DrawFrame(scene);
    // The same frame, except that the sprite's pixels change after it was
    // drawn and a second quad shows the new ones.
    Scene changing = scene;
    changing.extra = [&](qV_Render_Impl& r) {
        r.EndDraw();
        sprite->deviceTexture->Upload(0, 0, 2, 2, green.data());
        r.BeginDraw();
        r.DrawTexture(sprite, At(40, 40, 8));
    };
    DrawFrame(changing);
    EXPECT_FALSE(render.FrameUnchanged());
    const auto px = Screen();
    EXPECT_TRUE(Near(PixelOf(px, 10, 10), kRed, 0)) << "drawn before the upload";
    EXPECT_TRUE(Near(PixelOf(px, 42, 42), kGreen, 0)) << "drawn after it";
    sprite->deviceTexture->Upload(0, 0, 2, 2, red.data());
    changing = Scene{};

    // A texture that goes while its record waits: the same records as the
    // presented frame, but the sprite's texture is let go right after.
    DrawFrame(scene);
    ExpectFrame(scene, false);
    Scene going = scene;
    going.sprite = nullptr;
    going.extra = [&](qV_Render_Impl& r) {
        r.DrawTexture(sprite, At(8, 8));
        r.EndDraw();
        scene.sprite.reset();
        sprite.reset();
        r.BeginDraw();
    };
    DrawFrame(going);
    EXPECT_FALSE(render.FrameUnchanged()) << "drawn before the texture went";
    EXPECT_TRUE(Near(PixelOf(Screen(), 10, 10), kRed, 0));
}

// A frame larger than a piece of the vertex stream, presented, skipped and
// read back after the back buffer was painted over.
TEST_P(RenderFrameSkipTest, ReadingAfterSkippedFramesDrawsThePresentedFrameAgain) {
    constexpr size_t kTinyStream = 10 * 4 * 24 * qV_GlStreamBuffer::kSegments;
    for (auto mode : {qV_Render_Impl::StreamMode::Orphan, qV_Render_Impl::StreamMode::PersistentRing}) {
        SCOPED_TRACE(mode == qV_Render_Impl::StreamMode::Orphan ? "orphan" : "ring");
        render.SetStreamOptions(mode, kTinyStream);
        render.Init(kSize, kSize);
        auto white = Solid(kWhite), blue = Solid(kBlue);
        Scene many = scene;
        many.extra = [&](qV_Render_Impl& r) {
            for (int i = 0; i < 300; ++i) {
                qV_DrawParams p = At(float(i % 30) * 2, 30 + float(i / 30) * 2, 1);
                p.color_g = float(i % 7) / 7.0f;
                r.DrawTexture(i % 50 == 0 ? blue : white, p);
            }
        };
        DrawFrame(many);
        const auto presented = Screen();
        for (int i = 0; i < 3; ++i) {
            DrawFrame(many);
            EXPECT_TRUE(render.FrameUnchanged());
        }
        Scribble();
        EXPECT_EQ(Screen(), presented);
        // The next changed frame is drawn whole over what the read left.
        Scene moved = many;
        moved.spriteX = 20;
        ExpectFrame(moved, true);
    }
}

// Reading the picture in the middle of a frame that so far repeats the
// presented one gives what the frame has drawn so far; the frame is then
// drawn and presented even though it ends equal.
TEST_P(RenderFrameSkipTest, ReadingInTheMiddleOfARepeatedFrameShowsItSoFar) {
    DrawFrame(scene);
    render.BeginFrame();
    render.BeginDraw();
    render.DrawTexture(scene.background, At(0, 0, kSize));
    render.EndDraw();
    const auto soFar = Screen();
    EXPECT_TRUE(Near(PixelOf(soFar, 10, 10), kGrey, 0)) << "the sprite is not drawn yet";
    render.BeginDraw();
    qV_DrawParams p = At(scene.spriteX, 8);
    render.DrawTexture(scene.sprite, p);
    render.EndDraw();
    render.EndFrame();
    EXPECT_FALSE(render.FrameUnchanged());
    EXPECT_TRUE(Near(PixelOf(Screen(), 10, 10), kRed, 0));
}

INSTANTIATE_TEST_SUITE_P(Redraw, RenderFrameSkipTest, testing::Values(PartialMode::Off, PartialMode::Kept),
                         [](const testing::TestParamInfo<PartialMode>& info) {
                             return info.param == PartialMode::Kept ? "Kept" : "Full";
                         });
