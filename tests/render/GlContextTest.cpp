#include "tests/support/GlTestContext.h"

#include "engine/render/gl/qV_Gl.h"

#include <gtest/gtest.h>

TEST(RenderGlContext, ClearColourReadsBack) {
    GlTestContext gl(32, 16);
    ASSERT_TRUE(gl.Ok());
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Bgra p = ReadBackBufferPixel(3, 4, gl.Height());
    EXPECT_TRUE(Near(p, {0, 128, 255, 255})) << int(p.b) << " " << int(p.g) << " " << int(p.r);
}
