/*
 * Draws a video object to the screen and checks its pixels. One frame's left half must show its
 * expected colour and its right half the expected alpha over black, and playing on must change
 * both. A second test holds a weak_ptr to the first texture to show that each newly shown frame
 * replaces the texture object but keeps its name.
 */
#include "media/video/VideoTestSupport.h"

namespace {

// What the screen shows for a video pixel of colour c and alpha a over the
// black, cleared screen.
Bgra OverBlack(Bgra c, int a) {
    // This rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    const auto scale = [a](uint8_t v) { return static_cast<uint8_t>((v * a + 127) / 255); };
    return {scale(c.b), scale(c.g), scale(c.r), 0};
}

bool NearColour(Bgra a, Bgra e, int tolerance) {
    // Alpha is zeroed on both sides, so only the colour is compared.
    return Near({a.b, a.g, a.r, 0}, {e.b, e.g, e.r, 0}, tolerance);
}

TEST_F(VideoSceneTest, DrawnVideoShowsItsFrameColoursAndAlphaAndALaterFrameChangesThem) {
    QvVideoOptions options;
    options.frames = 6;
    options.fpsNumerator = 8;
    WriteVideo("assets/vid/clip", options, true);
    qV_Video* video = MakeVideo("v", "assets/vid/clip"); // centred at (32, 32), 32 x 32
    ASSERT_TRUE(video && video->GetTexture());

    DrawFrame();
    // (4, 4) lies outside the 16 to 47 square the video covers; (22, 30) is in its left half and
    // (42, 30) in its right.
    const Bgra outside = Pixel(4, 4), left = Pixel(22, 30), right = Pixel(42, 30);
    EXPECT_TRUE(NearColour(outside, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(NearColour(left, ExpectedFrameColour(0), 4))
        << int(left.b) << " " << int(left.g) << " " << int(left.r);
    EXPECT_TRUE(NearColour(right, {0, 0, 0, 0}, 0)) << "frame 0's right half is transparent";

    Run("qv.obj.vid.Play('v')");
    Frame(0.25f); // frame 1 is shown
    ASSERT_EQ(ShownFrame(*video), 1);
    DrawFrame();
    const Bgra left1 = Pixel(22, 30), right1 = Pixel(42, 30);
    EXPECT_TRUE(NearColour(left1, ExpectedFrameColour(1), 4))
        << int(left1.b) << " " << int(left1.g) << " " << int(left1.r);
    EXPECT_FALSE(NearColour(left1, left, 4)) << "the picture changed";
    // The expected right half is frame 1's colour scaled by that frame's alpha at column 28 of 32.
    const Bgra blended = OverBlack(ExpectedFrameColour(1), QvVideoFrameAlpha(1, 28, 32));
    EXPECT_TRUE(NearColour(right1, blended, 4))
        << int(right1.b) << " " << int(right1.g) << " " << int(right1.r) << " expected " << int(blended.b)
        << " " << int(blended.g) << " " << int(blended.r);
    EXPECT_FALSE(NearColour(right1, {0, 0, 0, 0}, 4)) << "frame 1's right half is half transparent";
}

TEST_F(VideoSceneTest, EveryShownFrameIsANewTextureAndTheOldOneGoes) {
    QvVideoOptions options;
    options.frames = 6;
    options.fpsNumerator = 8;
    WriteVideo("assets/vid/clip", options);
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetTexture());
    std::weak_ptr<qV_Texture> first = video->GetTexture();
    EXPECT_EQ(video->GetTexture()->name, "v_tex");
    Run("qv.obj.vid.Play('v')");
    Frame(0.25f);
    // Only a weak_ptr is held here, so its expiry shows that nothing else keeps the old texture
    // alive.
    EXPECT_TRUE(first.expired()) << "the previous frame's texture is released";
    ASSERT_TRUE(video->GetTexture());
    EXPECT_EQ(video->GetTexture()->name, "v_tex");
}

} // namespace
