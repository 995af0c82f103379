#include "engine/math/qV_DrawParams.h"

#include <gtest/gtest.h>

namespace {

qV_DrawParams State(float alpha, float r, float g, float b, float blur, int32_t grayscale) {
    qV_DrawParams p;
    p.alpha = alpha;
    p.color_r = r;
    p.color_g = g;
    p.color_b = b;
    p.blur = blur;
    p.grayscale = grayscale;
    p.frame = 3;
    p.blendmode = 2;
    p.drawoff_x = 7;
    p.matrix = qV_Matrix::Translation(4, 5);
    return p;
}

TEST(DrawStateCompose, ComposingMultipliesTintAddsBlurAndKeepsGrayscaleOn) {
    qV_DrawParams child = State(0.5f, 1.0f, 0.5f, 0.25f, 1.5f, 0);
    const qV_DrawParams parent = State(0.5f, 0.5f, 0.5f, 2.0f, 2.0f, 1);
    qV_ComposeInherited(child, parent);
    EXPECT_EQ(child.alpha, 0.25f);
    EXPECT_EQ(child.color_r, 0.5f);
    EXPECT_EQ(child.color_g, 0.25f);
    EXPECT_EQ(child.color_b, 0.5f);
    EXPECT_EQ(child.blur, 3.5f);
    EXPECT_EQ(child.grayscale, 1);
    // What is not inherited stays the child's own.
    EXPECT_EQ(child.frame, 3);
    EXPECT_EQ(child.blendmode, 2);
    EXPECT_EQ(child.drawoff_x, 7.0f);
    EXPECT_EQ(child.matrix.m[3][0], 4.0f);

    qV_DrawParams plain = State(1, 1, 1, 1, 0, 0);
    qV_ComposeInherited(plain, State(1, 1, 1, 1, 0, 0));
    EXPECT_EQ(plain.grayscale, 0) << "grayscale stays off when neither asks";
}

TEST(DrawStateCompose, TintComposesInTheOrderGiven) {
    // Parents are folded in one at a time; the result is the product in that
    // order, to the bit, as the tree's own composition computes it.
    const float a = 0.3f, b = 0.7f, c = 0.9f;
    qV_LocalDrawParams p;
    p.alpha = a;
    qV_LocalDrawParams q;
    q.alpha = b;
    qV_LocalDrawParams r;
    r.alpha = c;
    qV_ComposeTint(p, q);
    qV_ComposeTint(p, r);
    EXPECT_EQ(p.alpha, a * b * c);
}

} // namespace
