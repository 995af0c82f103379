#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "support/GlScreen.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include "engine/render/qV_ImageHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

class RenderBatchTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Ok());
        auto made = std::make_shared<qV_GeneratedTexture_Impl>();
        ASSERT_TRUE(made->Create(32, 32, nullptr));
        page = made;
        made = std::make_shared<qV_GeneratedTexture_Impl>();
        ASSERT_TRUE(made->Create(2, 2, nullptr));
        other = made;
        auto sheet = std::make_shared<qV_FrameTexture_Impl>();
        sheet->frames.resize(2);
        sheet->frames[0] = {0, 0, 16, 16, 0, 0, page};
        sheet->frames[1] = {16, 0, 16, 16, 0, 0, page};
        atlas = sheet;
        render.BeginFrame();
        render.BeginDraw();
    }
    qV_DrawParams Frame(int f, int blend = 0) {
        qV_DrawParams p;
        p.frame = f;
        p.blendmode = blend;
        return p;
    }
    int CallsAfterEndDraw() {
        render.EndDraw();
        return qV_Render::GetNumDrawCalls();
    }

    GlScreen screen{64, 64};
    qV_Render_Impl& render = screen.render;
    std::shared_ptr<qV_Texture> page, other, atlas;
};

} // namespace

TEST_F(RenderBatchTest, TwoFramesOfOnePageAreOneDrawCall) {
    render.DrawTexture(atlas, Frame(0));
    render.DrawTexture(atlas, Frame(1));
    EXPECT_EQ(CallsAfterEndDraw(), 1);
}

TEST_F(RenderBatchTest, BatchKeyChangesStartNewBatches) {
    struct Case {
        const char* what;
        qV_DrawParams second;
        std::shared_ptr<qV_Texture> texture;
        int calls;
    };
    qV_DrawParams blur = Frame(1);
    blur.blur = 2;
    qV_DrawParams gray = Frame(1);
    gray.grayscale = 1;
    qV_DrawParams faded = Frame(1);
    faded.alpha = 0.5f;
    faded.color_r = 0.2f;
    const Case cases[] = {
        {"blend mode", Frame(1, 2), atlas, 2}, {"blur", blur, atlas, 2},
        {"grayscale", gray, atlas, 2},         {"other texture", Frame(0), other, 2},
        {"alpha and colour", faded, atlas, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render.BeginFrame();
        render.BeginDraw();
        render.DrawTexture(atlas, Frame(0));
        render.DrawTexture(c.texture, c.second);
        EXPECT_EQ(CallsAfterEndDraw(), c.calls);
    }
}

TEST_F(RenderBatchTest, IndexedDrawAlwaysStartsAndEndsABatch) {
    qV_VertexList quad;
    for (int i = 0; i < 4; ++i)
        quad.Add({float(i % 2) * 8, float(i / 2) * 8, 0, 0, 1, 1, 1, 1});
    qV_IndexList idx;
    idx.indices = {0, 1, 2, 3, 2, 1};
    render.DrawTexture(page, Frame(0));
    render.DrawIndexed(page, quad, idx, Frame(0));
    render.DrawIndexed(page, quad, idx, Frame(0));
    render.DrawTexture(page, Frame(0));
    EXPECT_EQ(CallsAfterEndDraw(), 4);
}

TEST_F(RenderBatchTest, ClipChangesFlushOnlyWhenTheClipChanges) {
    render.DrawTexture(atlas, Frame(0));
    // Covers the whole screen: the effective clip stays the same.
    ASSERT_TRUE(render.PushClipRect(-10, -10, 100, 100));
    render.DrawTexture(atlas, Frame(1));
    render.PopClipRect();
    render.DrawTexture(atlas, Frame(0));
    EXPECT_EQ(CallsAfterEndDraw(), 1);

    render.BeginFrame();
    render.BeginDraw();
    render.DrawTexture(atlas, Frame(0));
    ASSERT_TRUE(render.PushClipRect(0, 0, 32, 32));
    render.DrawTexture(atlas, Frame(1));
    render.PopClipRect();
    render.DrawTexture(atlas, Frame(0));
    EXPECT_EQ(CallsAfterEndDraw(), 3);
}

TEST_F(RenderBatchTest, ClipStackIntersectsAndRefusesEmptyRectangles) {
    EXPECT_FALSE(render.PushClipRect(5, 5, 0, 10));
    EXPECT_FALSE(render.PushClipRect(5, 5, 10, 0));
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{0, 0, 64, 64}));
    ASSERT_TRUE(render.PushClipRect(10, 10, 40, 40));
    ASSERT_TRUE(render.PushClipRect(30, 0, 100, 20));
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{30, 10, 20, 10}));
    ASSERT_TRUE(render.PushClipRect(100, 100, 5, 5));
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{100, 100, 0, 0}));
    render.PopClipRect();
    render.PopClipRect();
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{10, 10, 40, 40}));
    render.PopClipRect();
    render.PopClipRect(); // empty stack: nothing happens
    EXPECT_EQ(render.GetClipRect(), (qV_Rect{0, 0, 64, 64}));
}

TEST_F(RenderBatchTest, NothingIsDrawnForInvisibleOrMissingTextures) {
    qV_DrawParams hidden = Frame(0);
    hidden.alpha = 0;
    render.DrawTexture(atlas, hidden);
    render.DrawTexture(nullptr, Frame(0));
    EXPECT_EQ(CallsAfterEndDraw(), 0);
}

TEST_F(RenderBatchTest, BrightnessOverlayCostsOneCallOnlyWhenNotNeutral) {
    render.EndDraw();
    render.SetBrightness(1.0f);
    render.EndFrame();
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 0);
    render.SetBrightness(0.7f);
    render.EndFrame();
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 1);
}

TEST_F(RenderBatchTest, QuadsCostFourVerticesAndBuffersNeverShrink) {
    const size_t streamBytes = render.VertexBufferBytes();
    ASSERT_GE(streamBytes, 400u * 24);
    const size_t quadIndices = render.QuadIndexCapacity();
    for (int i = 0; i < 100; ++i)
        render.DrawTexture(atlas, Frame(i % 2));
    render.EndDraw();
    // One batch of 100 quads: one device call through the shared quad indices.
    EXPECT_EQ(render.GetDeviceDrawCalls(), 1);
    EXPECT_GE(render.QuadIndexCapacity(), 100u);
    render.BeginDraw();
    render.DrawTexture(atlas, Frame(0));
    render.EndDraw();
    EXPECT_EQ(render.VertexBufferBytes(), streamBytes);
    EXPECT_EQ(render.QuadIndexCapacity(), std::max<size_t>(quadIndices, 100));
}

TEST_F(RenderBatchTest, IndicesNamingMissingVerticesAreSkippedWithOneLine) {
    LogCapture log;
    qV_VertexList tri;
    for (int i = 0; i < 3; ++i)
        tri.Add({float(i), 0, 0, 0, 1, 1, 1, 1});
    qV_IndexList bad;
    bad.indices = {0, 1, 7};
    render.DrawIndexed(page, tri, bad, Frame(0));
    render.DrawIndexed(page, tri, bad, Frame(0));
    render.EndDraw();
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(RenderBatchTest, ScreenshotRendersTheSceneIntoAJpegFile) {
    render.EndDraw();
    TestImages::TempDir dir;
    render.SetSceneDrawer([&](qV_Render& r) {
        qV_DrawParams p;
        p.matrix = qV_Matrix::Scale(32, 32) * qV_Matrix::Translation(32, 32);
        auto red = std::make_shared<qV_GeneratedTexture_Impl>();
        const float colour[3] = {0, 0, 1};
        ASSERT_TRUE(red->Create(2, 2, colour));
        r.DrawTexture(red, p);
    });
    render.Screenshot(dir.Path("shot"));
    std::ifstream in(dir.Path("shot.jpg"), std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SImageFile image;
    ASSERT_TRUE(qV_ImageHelper::DecodeJPEG(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    EXPECT_NEAR(image.pixels[2], 255, 3);
    EXPECT_NEAR(image.pixels[0], 0, 3);
}
