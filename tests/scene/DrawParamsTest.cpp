/*
 * Checks how GetDrawParams builds a child's matrix and draw state from its parent's result. It
 * also checks how a crop rectangle reaches the renderer as a clip push, and how the world matrix
 * drives Intersects and HitTestFrom. Each chain runs from the top object down, feeding each result
 * into the next call. Positions are read by pushing a point through the final matrix.
 */
#include "SceneTestSupport.h"

#include "engine/render/qV_Render.h"

#include <cmath>

namespace {

// Records clip pushes instead of drawing.
class ClipRecorder : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
    // Forwards to the base after recording, so the base's clip handling still runs and its result
    // is returned.
    bool PushClipRect(float x, float y, float w, float h) override {
        pushes.push_back({x, y, w, h});
        return qV_Render::PushClipRect(x, y, w, h);
    }
    void PopClipRect() override {
        ++pops;
        qV_Render::PopClipRect();
    }
    std::vector<qV_Rect> pushes;
    int pops = 0;
};

class DrawParams : public SceneFixture {
  protected:
    static void ExpectPoint(const qV_Matrix& m, float x, float y, float ex, float ey) {
        float ox, oy;
        m.TransformPoint(x, y, ox, oy);
        EXPECT_NEAR(ox, ex, 1e-4f);
        EXPECT_NEAR(oy, ey, 1e-4f);
    }
};

TEST_F(DrawParams, AttachTypesInheritPartsOfTheParentTransform) {
    qV_Object* grand = Make("dp_grand");
    grand->pos_x = 1000;
    qV_Object* parent = Make("dp_parent", "obj", grand);
    parent->pos_x = 100;
    parent->pos_y = 50;
    parent->scale_x = parent->scale_y = 2;
    parent->ang = 1.5707964f;
    parent->MarkLocalDirty();
    qV_Object* child = Make("dp_child", "obj", parent);
    child->pos_x = 10;

    struct Row {
        int attach;
        float ex, ey; // where the child's origin lands
    };
    // Full: (10,0) scaled by 2, rotated (rows (c,-s),(s,c)) to (0,-20), moved.
    const Row rows[] = {{0, 1100, 30}, {1, 1120, 50}, {2, 1110, 50}, {3, 1010, 0}, {9, 10, 0}};
    // Attach 1 keeps translation and scale without the angle: 1000+100+20, 50. Attach 2 adds the
    // unscaled offset: 1110, 50. Attach 3 keeps only the grandparent's 1000. Attach 9 inherits
    // nothing.
    for (const Row& r : rows) {
        child->attachtype = r.attach;
        qV_DrawParams gp, pp, cp;
        grand->GetDrawParams(gp, qV_DrawParams{}, 0);
        parent->GetDrawParams(pp, gp, 0);
        child->GetDrawParams(cp, pp, 0);
        SCOPED_TRACE(r.attach);
        ExpectPoint(cp.matrix, 0, 0, r.ex, r.ey);
    }
}

TEST_F(DrawParams, ColoursMultiplyDownTheTreeUnclampedAndDragOverridesTranslation) {
    qV_Object* parent = Make("dp_cp");
    parent->localParams.alpha = 0.5f;
    parent->localParams.color_r = 2.0f;
    parent->blur_radius = 1;
    parent->grayscale = true;
    qV_Object* child = Make("dp_cc", "obj", parent);
    child->localParams.alpha = 0.5f;
    child->localParams.color_r = 0.75f;
    child->blur_radius = 2;
    child->pos_x = 5;
    qV_DrawParams pp, cp;
    parent->GetDrawParams(pp, qV_DrawParams{}, 0);
    child->GetDrawParams(cp, pp, 0);
    // Alpha and colour multiply, with 2 × 0.75 giving 1.5, not clamped to 1. Blur adds (1 + 2),
    // and grayscale carries down from the parent.
    EXPECT_FLOAT_EQ(cp.alpha, 0.25f);
    EXPECT_FLOAT_EQ(cp.color_r, 1.5f);
    EXPECT_FLOAT_EQ(cp.blur, 3.0f);
    EXPECT_EQ(cp.grayscale, 1);

    // While dragged, dragPos replaces the child's own translation (5, 0).
    PointerTargets().dragged = child;
    child->dragPos = {300, 400, 0};
    child->GetDrawParams(cp, pp, 0);
    ExpectPoint(cp.matrix, 0, 0, 300, 400);
    child->GetDrawParams(cp, pp, 3); // mode 3 is never overridden
    ExpectPoint(cp.matrix, 0, 0, 0, 0);
    PointerTargets().dragged = nullptr;
}

TEST_F(DrawParams, CropRectIsAxisAlignedFromTheTranslatedCornerAndScaledSize) {
    qV_Object* o = Make("dp_crop");
    o->pos_x = 100;
    o->pos_y = 100;
    o->scale_x = 2;
    o->scale_y = 3;
    o->ang = 0.5f;
    o->cropRectSet = true;
    o->cropRect = {10, 0, 20, 10};
    o->MarkLocalDirty();
    ClipRecorder render;
    render.Init(800, 600);
    scene->Draw(render);
    // Only the corner turns: (10, 0) is scaled by 2, rotated by 0.5 and moved by 100. The size is
    // only scaled, to 20 × 2 by 10 × 3.
    ASSERT_EQ(render.pushes.size(), 1u);
    const qV_Rect r = render.pushes[0];
    EXPECT_NEAR(r.x, 100 + 10 * 2 * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(r.y, 100 - 10 * 2 * std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(r.w, 40, 1e-3f);
    EXPECT_NEAR(r.h, 30, 1e-3f);
    EXPECT_EQ(render.pops, 1);

    // A zero-sized crop pushes nothing, so nothing may be popped.
    o->cropRect = {0, 0, 0, 10};
    render.pushes.clear();
    render.pops = 0;
    scene->Draw(render);
    EXPECT_EQ(render.pops, 0);
}

TEST_F(DrawParams, WorldMatrixHitTestFromAndIntersects) {
    qV_Object* parent = Make("dp_wp");
    parent->pos_x = 200;
    parent->scale_x = 2;
    qV_Object* a = MakeBox("dp_wa", 0, 0, 10, 10, parent);
    qV_Object* b = MakeBox("dp_wb", 0, 0, 10, 10);
    b->pos_x = 215;
    b->pos_y = 5;
    // The parent's offset 200 and x scale 2 take a's corner (10, 10) to (220, 10).
    ExpectPoint(a->GetWorldMatrix(), 10, 10, 220, 10);
    EXPECT_TRUE(a->Intersects(b)); // a spans 200..220, b's corner (215,5) inside
    b->pos_x = 221;
    b->MarkLocalDirty();
    EXPECT_FALSE(a->Intersects(b));
    EXPECT_TRUE(a->HitTestFrom(215, 5, nullptr));
    // Measured from the parent, a spans 0..10 in x, so 215 misses and 5 hits.
    EXPECT_FALSE(a->HitTestFrom(215, 5, parent)); // without the parent's transform
    EXPECT_TRUE(a->HitTestFrom(5, 5, parent));
}

} // namespace
