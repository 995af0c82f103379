// A text that a script shows, blurred by the renderer and drawn over a
// background: its soft edges blend towards the background, never darker
// (or lighter) than the text and the background between them.
#include "text/TextSceneSupport.h"

#include "engine/render/gl/qV_TextureKinds.h"

namespace {

using TextBlur = TextSceneTest;

TEST_F(TextBlur, BlurredTextEdgesBlendWithoutADarkFringe) {
    // White text over mid grey, then black text over it: every pixel of the
    // blurred text lies between the two colours.
    for (const float colour : {1.0f, 0.0f}) {
        SCOPED_TRACE(colour);
        const std::string c = std::to_string(colour);
        const std::shared_ptr<qV_Texture> picture =
            ScriptText("text = 'Wave', fontsize = 28, fontcolor_r = " + c + ", fontcolor_g = " + c +
                       ", fontcolor_b = " + c);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->premultipliedAlpha) << "texts are premultiplied already";

        render.BeginFrame();
        const std::shared_ptr<qV_Texture> blurred = render.BlurTexture(picture, 0, 0, 1.5f);
        ASSERT_TRUE(blurred);
        render.BeginDraw();
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        auto background = std::make_shared<qV_GeneratedTexture_Impl>();
        ASSERT_TRUE(background->Create(2, 2, grey));
        qV_DrawParams fill;
        fill.matrix = qV_Matrix::Scale(32, 32) * qV_Matrix::Translation(32, 32);
        render.DrawTexture(background, fill);
        qV_DrawParams at;
        at.matrix = qV_Matrix::Translation(32, 32);
        render.DrawTexture(blurred, at);
        render.EndDraw();
        render.EndFrame();

        const bool white = colour == 1.0f;
        int fringe = 0, inside = 0, edge = 0;
        for (int y = 0; y < kAnimViewSize; ++y)
            for (int x = 0; x < kAnimViewSize; ++x) {
                const int v = Pixel(x, y).g;
                fringe += white ? v < 126 : v > 130;
                inside += white ? v > 200 : v < 55;
                edge += v > 140 && v < 200;
            }
        EXPECT_EQ(fringe, 0) << "pixels beyond the background, away from the text's colour";
        EXPECT_GT(inside, 20) << "the text is there";
        if (white) {
            EXPECT_GT(edge, 20) << "and its edges are soft";
        }
        Run("qv.obj.Delete('t')");
    }
}

} // namespace
