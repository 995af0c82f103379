// Partial redraw: frames drawn again only where they differ from the
// presented one give, frame after frame, exactly the pictures of full
// redraws, and draw fewer pixels where little changed.
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_FrameDamage.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "support/GlScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 256, kH = 192;

// w x h pixels whose colour changes from pixel to pixel, so a region drawn
// wrongly cannot pass as right; alpha as given.
std::shared_ptr<qV_GeneratedTexture_Impl> Pattern(int w, int h, int seed, uint8_t alpha) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 37 + seed * 11);
            p[1] = static_cast<uint8_t>(y * 53 + seed * 29);
            p[2] = static_cast<uint8_t>((x ^ y) * 19 + seed);
            p[3] = alpha;
        }
    auto tex = std::make_shared<qV_GeneratedTexture_Impl>();
    EXPECT_TRUE(tex->CreateFromPixels(px.data(), w, h));
    return tex;
}

qV_DrawParams Placed(float x, float y, float scale = 1, float turn = 0) {
    qV_DrawParams p;
    p.matrix = qV_Matrix::Scale(scale, scale) * qV_Matrix::RotationZ(turn) * qV_Matrix::Translation(x, y);
    return p;
}

// The window's back buffer, what presenting shows, as B,G,R,A rows bottom up.
std::vector<uint8_t> WindowPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

using PartialMode = qV_Render_Impl::PartialMode;

class RenderPartialTest : public testing::TestWithParam<PartialMode> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Ok());
        background = Pattern(16, 12, 1, 255);
        layer = Pattern(8, 8, 2, 140);
        sprite = Pattern(8, 8, 3, 255);
        glow = Pattern(4, 4, 4, 200);
        changing = Pattern(4, 4, 5, 255);
    }

    void Use(PartialMode mode) {
        render.SetPartialRedraw(mode);
        render.Init(kW, kH);
        ASSERT_TRUE(render.IsInitialised());
        // The offscreen driver draws into a pbuffer, which keeps its buffer.
        ASSERT_EQ(render.ActivePartialMode(), mode);
    }

    // Frame t of an animated scene with what a game's frames hold: an opaque
    // background and a translucent layer that stay, a sprite that moves and
    // turns, one that fades, an additive one, one moving under a clip
    // rectangle, a triangle list whose length changes (particles), a batch
    // that comes and goes, a texture whose pixels change now and then, and
    // long stretches where only one small thing moves.
    void DrawFrame(int t) {
        if (t % 7 == 0) {
            // New pixels in the same texture.
            std::vector<uint8_t> px(4 * 4 * 4, static_cast<uint8_t>(t * 40 + 30));
            changing->deviceTexture->Upload(0, 0, 4, 4, px.data());
        }
        const bool quiet = t >= 12 && t < 20; // only the small sprite moves
        const float ft = quiet ? 12.0f : static_cast<float>(t);
        render.BeginFrame();
        render.BeginDraw();
        render.DrawTexture(background, Placed(kW / 2.0f, kH / 2.0f, 16));
        render.DrawTexture(layer, Placed(100, 90, 9));
        render.DrawTexture(sprite, Placed(30 + ft * 6.5f, 40 + std::sin(ft) * 10, 2, ft * 0.3f));
        qV_DrawParams fading = Placed(200, 150, 3);
        fading.alpha = 0.5f + 0.4f * std::cos(ft);
        render.DrawTexture(sprite, fading);
        qV_DrawParams additive = Placed(60 + ft * 3, 150, 4);
        additive.blendmode = 2;
        render.DrawTexture(glow, additive);
        if (render.PushClipRect(120, 10, 60, 50)) {
            render.DrawTexture(sprite, Placed(110 + ft * 4, 30, 3));
            render.PopClipRect();
        }
        qV_VertexList particles;
        const int count = 3 + static_cast<int>(ft) % 5;
        for (int i = 0; i < count; ++i) {
            const float x = 20 + static_cast<float>(i) * 23 + ft, y = 100 + static_cast<float>(i % 3) * 7;
            particles.Add({x, y, 0, 0, 1, 0.5f, 0.2f, 0.8f});
            particles.Add({x + 9, y, 1, 0, 1, 0.5f, 0.2f, 0.8f});
            particles.Add({x, y + 9, 0, 1, 1, 0.5f, 0.2f, 0.8f});
        }
        render.DrawVertices(glow, particles, qV_DrawParams{});
        if (!quiet && t % 3 == 0) render.DrawTexture(layer, Placed(220, 40, 2));
        render.DrawTexture(changing, Placed(240, 180, 2));
        render.DrawTexture(sprite, Placed(10 + static_cast<float>(t) * 0.5f, 10)); // always moves
        render.EndDraw();
        render.EndFrame();
    }

    GlScreen screen{kW, kH};
    qV_Render_Impl& render = screen.render;
    std::shared_ptr<qV_GeneratedTexture_Impl> background, layer, sprite, glow, changing;
};

} // namespace

TEST_P(RenderPartialTest, AnimatedFramesMatchFullRedrawsPixelForPixel) {
    constexpr int kFrames = 28;
    std::vector<std::vector<uint8_t>> full;
    Use(PartialMode::Off);
    for (int t = 0; t < kFrames; ++t) {
        render.ForceRedraw();
        DrawFrame(t);
        full.push_back(WindowPixels());
    }

    Use(GetParam());
    int partialFrames = 0;
    size_t quietPixels = 0;
    for (int t = 0; t < kFrames; ++t) {
        SCOPED_TRACE(t);
        if (GetParam() == PartialMode::Kept) {
            // Whatever the window's buffer held before: drawing replaces it.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        DrawFrame(t);
        ASSERT_FALSE(render.FrameUnchanged());
        const std::vector<uint8_t> shown = WindowPixels();
        const std::vector<uint8_t>& want = full[static_cast<size_t>(t)];
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < shown.size(); i += 4)
            if (std::memcmp(&shown[i], &want[i], 4) != 0 && differing++ == 0) first = i / 4;
        EXPECT_EQ(differing, 0u) << "pixels, the first at (" << first % kW << ", " << kH - 1 - first / kW
                                 << ") " << int(shown[first * 4 + 2]) << "," << int(shown[first * 4 + 1])
                                 << "," << int(shown[first * 4]) << "," << int(shown[first * 4 + 3])
                                 << " instead of " << int(want[first * 4 + 2]) << ","
                                 << int(want[first * 4 + 1]) << "," << int(want[first * 4]) << ","
                                 << int(want[first * 4 + 3]);
        std::vector<uint8_t> read;
        int w = 0, h = 0;
        ASSERT_TRUE(render.ReadBackBuffer(read, w, h));
        if (render.LastFramePartial()) {
            ++partialFrames;
            EXPECT_LT(render.RedrawnPixels(), static_cast<size_t>(kW) * kH);
        }
        if (t > 12 && t < 20) quietPixels += render.RedrawnPixels();
    }
    EXPECT_GE(partialFrames, kFrames / 2) << "most frames change only part of the screen";
    // Two small sprites move: a few tiles of the screen each frame.
    EXPECT_LE(quietPixels / 7, static_cast<size_t>(kW) * kH / 8);
}

// A frame drawn in a new context comes out as the same frame drawn later:
// the first frame is what partial redraws keep where nothing changes after.
// A scene's usual first frame: an opaque sky scaled to the screen and
// translucent lights over it.
TEST(RenderFirstFrameTest, FirstFrameOfANewContextIsDrawnAsLaterOnes) {
    constexpr int w = 640, h = 360, tw = 341, th = 192;
    // The window as the program makes it: colour alone, no depth or stencil
    // buffer (which lets llvmpipe take its fast paths for whole tiles).
    GlTestContext gl(w, h, false);
    ASSERT_TRUE(gl.Ok());
    qV_Render_Impl r;
    r.SetPartialRedraw(PartialMode::InPlace);
    r.Init(w, h);
    ASSERT_TRUE(r.IsInitialised());
    std::vector<uint8_t> px(static_cast<size_t>(tw) * th * 4);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * tw + x) * 4];
            p[0] = static_cast<uint8_t>(90 + y / 2);
            p[1] = static_cast<uint8_t>(30 + y / 3 + x / 8);
            p[2] = static_cast<uint8_t>(20 + x / 4);
            p[3] = 255;
        }
    auto sky = std::make_shared<qV_GeneratedTexture_Impl>();
    ASSERT_TRUE(sky->CreateFromPixels(px.data(), tw, th));
    auto light = Pattern(16, 16, 4, 120);
    auto frame = [&] {
        r.BeginFrame();
        r.BeginDraw();
        r.DrawTexture(sky, Placed(w / 2.0f, h / 2.0f, 1.874f));
        qV_DrawParams glowing = Placed(200, 150, 6);
        glowing.blendmode = 2;
        r.DrawTexture(light, glowing);
        r.EndDraw();
        r.EndFrame();
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
        return out;
    };
    const std::vector<uint8_t> first = frame();
    r.ForceRedraw();
    const std::vector<uint8_t> later = frame();
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); i += 4)
        differing += std::memcmp(&first[i], &later[i], 4) != 0;
    EXPECT_EQ(differing, 0u) << "pixels of the first frame";
}

TEST_P(RenderPartialTest, WhatIsRedrawnFollowsTheChange) {
    Use(GetParam());
    const size_t all = static_cast<size_t>(kW) * kH;
    auto frame = [&](float x, bool tinted) {
        render.BeginFrame();
        render.BeginDraw();
        qV_DrawParams back = Placed(kW / 2.0f, kH / 2.0f, 16);
        if (tinted) back.color_g = 0.5f;
        render.DrawTexture(background, back);
        render.DrawTexture(sprite, Placed(x, 100));
        render.EndDraw();
        render.EndFrame();
    };
    frame(100, false);
    EXPECT_EQ(render.RedrawnPixels(), all) << "the first frame";
    frame(100, false);
    EXPECT_TRUE(render.FrameUnchanged());
    EXPECT_EQ(render.RedrawnPixels(), 0u);
    frame(101, false);
    EXPECT_TRUE(render.LastFramePartial());
    // An 8-pixel sprite moved by one pixel: its tile or the next ones.
    EXPECT_GT(render.RedrawnPixels(), 0u);
    EXPECT_LE(render.RedrawnPixels(), 4u * qV_FrameDamage::kTile * qV_FrameDamage::kTile);
    frame(101, true);
    EXPECT_FALSE(render.LastFramePartial()) << "the whole background changed";
    EXPECT_EQ(render.RedrawnPixels(), all);
    render.ForceRedraw();
    frame(102, true);
    EXPECT_FALSE(render.LastFramePartial());
}

INSTANTIATE_TEST_SUITE_P(Mode, RenderPartialTest, testing::Values(PartialMode::InPlace, PartialMode::Kept),
                         [](const testing::TestParamInfo<PartialMode>& info) {
                             return info.param == PartialMode::Kept ? "Kept" : "InPlace";
                         });

namespace {

qV_DeviceVertex V(float x, float y) {
    return {x, y, 0, 0xFFFFFFFFu, 0, 0};
}

// A record of one batch of quads, each size x size at the given corners.
void AddQuads(qV_FrameRecord& record, const std::vector<std::pair<float, float>>& at, float size = 4,
              qV_Rect clip = {0, 0, kW, kH}) {
    const size_t first = record.VertexCount();
    qV_DeviceVertex* out = record.Extend(at.size() * 4);
    for (auto [x, y] : at) {
        *out++ = V(x, y);
        *out++ = V(x + size, y);
        *out++ = V(x, y + size);
        *out++ = V(x + size, y + size);
    }
    record.AddRun(first, at.size() * 4, true);
    qV_DrawState state;
    state.clip = clip;
    ASSERT_TRUE(record.CommitBatch(state, nullptr));
}

bool Covered(const std::vector<qV_PixelRect>& rects, float x, float y) {
    for (const qV_PixelRect& r : rects)
        if (x >= static_cast<float>(r.x0) && x < static_cast<float>(r.x1) && y >= static_cast<float>(r.y0) &&
            y < static_cast<float>(r.y1))
            return true;
    return false;
}

} // namespace

TEST(FrameDamageTest, MarksWhereRecordsDiffer) {
    qV_FrameDamage damage;
    damage.Resize(kW, kH);
    constexpr int T = qV_FrameDamage::kTile;
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> shown, next;
        qV_Rect clip;
        size_t area; // max::size_t: the whole screen
        std::vector<std::pair<float, float>> covered;
    };
    const size_t kAll = std::numeric_limits<size_t>::max();
    const std::vector<Case> cases = {
        {"equal", {{10, 10}, {100, 100}}, {{10, 10}, {100, 100}}, {0, 0, kW, kH}, 0, {}},
        {"one quad moved",
         {{10, 10}, {100, 100}},
         {{10, 10}, {140, 100}},
         {0, 0, kW, kH},
         2 * T * T,
         {{101, 101}, {142, 101}}},
        {"one quad more", {{10, 10}}, {{10, 10}, {200, 150}}, {0, 0, kW, kH}, T * T, {{201, 151}}},
        {"moved outside its clip", {{10, 10}, {200, 150}}, {{10, 10}, {210, 150}}, {0, 0, 64, 64}, 0, {}},
        {"a corner that is not a number",
         {{10, 10}},
         {{std::numeric_limits<float>::quiet_NaN(), 10}},
         {0, 0, kW, kH},
         kAll,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qV_FrameRecord shown, next;
        AddQuads(shown, c.shown, 4, c.clip);
        AddQuads(next, c.next, 4, c.clip);
        EXPECT_EQ(damage.Compute(next, shown), c.area != 0);
        EXPECT_EQ(damage.Area(), c.area == kAll ? static_cast<size_t>(kW) * kH : c.area);
        for (auto [x, y] : c.covered)
            EXPECT_TRUE(Covered(damage.Rects(), x, y)) << x << "," << y;
    }
}

TEST(FrameDamageTest, RecordsInsertedOrRemovedDamageOnlyThemselves) {
    qV_FrameDamage damage;
    damage.Resize(kW, kH);
    qV_FrameRecord shown, next;
    AddQuads(shown, {{10, 10}});
    AddQuads(shown, {{200, 150}});
    AddQuads(next, {{10, 10}});
    AddQuads(next, {{100, 100}}); // a batch between the two
    AddQuads(next, {{200, 150}});
    ASSERT_TRUE(damage.Compute(next, shown));
    EXPECT_TRUE(Covered(damage.Rects(), 102, 102));
    EXPECT_FALSE(Covered(damage.Rects(), 12, 12));
    EXPECT_FALSE(Covered(damage.Rects(), 202, 152));
    ASSERT_TRUE(damage.Compute(shown, next));
    EXPECT_TRUE(Covered(damage.Rects(), 102, 102)) << "where it was";
}

// Damage scattered over the screen comes out as few rectangles, disjoint,
// still covering every changed primitive.
TEST(FrameDamageTest, ScatteredDamageIsMergedIntoFewRectangles) {
    qV_FrameDamage damage;
    constexpr int kBigW = 1920, kBigH = 1080;
    damage.Resize(kBigW, kBigH);
    std::vector<std::pair<float, float>> before, after;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>((i * 733) % (kBigW - 8)),
                    y = static_cast<float>((i * 397) % (kBigH - 8));
        before.push_back({x, y});
        after.push_back({x + 1, y + 2});
    }
    qV_FrameRecord shown, next;
    AddQuads(shown, before, 4, {0, 0, kBigW, kBigH});
    AddQuads(next, after, 4, {0, 0, kBigW, kBigH});
    ASSERT_TRUE(damage.Compute(next, shown));
    const auto& rects = damage.Rects();
    EXPECT_LE(rects.size(), qV_FrameDamage::kMaxRects);
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const qV_PixelRect& a = rects[i];
            const qV_PixelRect& b = rects[j];
            EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << i << " and " << j;
        }
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(Covered(rects, before[i].first + 2, before[i].second + 2)) << i;
        EXPECT_TRUE(Covered(rects, after[i].first + 4, after[i].second + 4)) << i;
    }
}
