/*
 * Checks the integer YCbCr to BGRA conversion. qV_YCbCrToBgr converts one sample with clamping,
 * and qV_RedFromYCr gives only its red. qV_ConvertPicture walks a whole picture, picks each
 * pixel's chroma sample by layout, and takes alpha from a byte array, from the red of a second
 * picture, or sets it to 255. The picture tests compare each output pixel with qV_YCbCrToBgr
 * applied to the sample it should have used, so they rest on the first test.
 */
#include "engine/media/video/qV_VideoColour.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Limited range puts black at luma 16 and white at 235, with neutral chroma at 128. Grey at 128 is
// 112 above black, and the scale 298 / 256 turns that into 130.
TEST(VideoColour, LimitedRangeBt601IntegerConversion) {
    const struct {
        int y, cb, cr;
        int b, g, r;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},        // black
        {235, 128, 128, 255, 255, 255}, // white
        {128, 128, 128, 130, 130, 130}, // grey: (298 * 112 + 128) >> 8
        {81, 90, 240, 0, 0, 255},       // red (blue rounds below 0)
        {145, 54, 34, 1, 255, 0},       // green
        {41, 240, 110, 255, 0, 0},      // blue
        {0, 0, 255, 0, 0, 184},         // below the range: negative terms clamp to 0
        {255, 255, 0, 255, 255, 74},    // above it: clamp to 255
    };
    for (const auto& c : cases) {
        uint8_t bgr[3];
        qV_YCbCrToBgr(c.y, c.cb, c.cr, bgr);
        EXPECT_EQ(bgr[0], c.b) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(bgr[1], c.g) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(bgr[2], c.r) << c.y << " " << c.cb << " " << c.cr;
    }
    // Red depends only on luma and Cr, so it must match the red of the full conversion cases
    // above.
    EXPECT_EQ(qV_RedFromYCr(235, 128), 255);
    EXPECT_EQ(qV_RedFromYCr(16, 128), 0);
    EXPECT_EQ(qV_RedFromYCr(81, 240), 255);
}

// A 4 x 2 picture whose every chroma sample differs, so the sample each
// pixel used can be told from its colour.
struct TinyPicture {
    explicit TinyPicture(qV_ChromaLayout layout) {
        // Chroma is 4 samples wide for 4:4:4 and 2 otherwise, and 1 row high for 4:2:0 and 2
        // otherwise. Cb rises and Cr falls by 10 per sample, so no two samples share a pair.
        const int cw = layout == qV_ChromaLayout::k444 ? 4 : 2;
        const int ch = layout == qV_ChromaLayout::k420 ? 1 : 2;
        luma = {60, 70, 80, 90, 100, 110, 120, 130};
        for (int i = 0; i < cw * ch; ++i) {
            cb.push_back(static_cast<uint8_t>(100 + 10 * i));
            cr.push_back(static_cast<uint8_t>(150 - 10 * i));
        }
        picture.layout = layout;
        picture.width = 4;
        picture.height = 2;
        // The planes point into the vectors. If a vector's contents are replaced later, its
        // plane's data pointer must be set again, as the alpha test does for mask.luma.
        picture.planes[0] = {4, 2, 4, luma.data()};
        picture.planes[1] = {cw, ch, cw, cb.data()};
        picture.planes[2] = {cw, ch, cw, cr.data()};
        chromaWidth = cw;
    }
    std::vector<uint8_t> luma, cb, cr;
    qV_YCbCrPicture picture;
    int chromaWidth = 0;
};

TEST(VideoColour, ChromaIsSampledForEachLayout) {
    const struct {
        qV_ChromaLayout layout;
        int xShift, yShift;
    } layouts[] = {
        {qV_ChromaLayout::k420, 1, 1}, {qV_ChromaLayout::k422, 1, 0}, {qV_ChromaLayout::k444, 0, 0}};
    for (const auto& l : layouts) {
        TinyPicture tiny(l.layout);
        // The buffer is filled with 7 so any byte the conversion skips stands out. The row stride
        // passed is 4 pixels.
        std::vector<uint8_t> out(4 * 2 * 4, 7);
        qV_ConvertPicture(tiny.picture, nullptr, nullptr, out.data(), 4);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // This is the index of the chroma sample the pixel should use. For 4:2:0, pixel
                // (3, 1) takes (1 >> 1) * 2 + (3 >> 1) = 1.
                const int c = (y >> l.yShift) * tiny.chromaWidth + (x >> l.xShift);
                uint8_t bgr[3];
                qV_YCbCrToBgr(tiny.luma[y * 4 + x], tiny.cb[c], tiny.cr[c], bgr);
                const uint8_t* px = &out[(y * 4 + x) * 4];
                EXPECT_EQ(px[0], bgr[0]) << x << "," << y;
                EXPECT_EQ(px[1], bgr[1]) << x << "," << y;
                EXPECT_EQ(px[2], bgr[2]) << x << "," << y;
                EXPECT_EQ(px[3], 255) << "no alpha source: opaque";
            }
    }
}

TEST(VideoColour, AlphaFromBytesOrFromTheAlphaPicturesRed) {
    TinyPicture colour(qV_ChromaLayout::k444);
    const std::vector<uint8_t> alpha = {0, 1, 128, 255, 255, 0, 64, 200};
    // Output wider than the picture: the stride leaves the padding alone.
    std::vector<uint8_t> out(6 * 2 * 4, 7);
    // A row stride of 6 pixels for a 4-pixel-wide picture leaves columns 4 and 5 of each row as
    // padding.
    qV_ConvertPicture(colour.picture, alpha.data(), nullptr, out.data(), 6);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* px = &out[(y * 6 + x) * 4];
            EXPECT_EQ(px[3], alpha[y * 4 + x]);
            if (px[3] == 0) {
                EXPECT_EQ(px[0] + px[1] + px[2], 0) << "alpha 0 carries no colour";
            }
        }
    EXPECT_EQ(out[(0 * 6 + 5) * 4], 7) << "padding untouched";

    // The alpha picture: its red channel, whatever its own chroma layout.
    TinyPicture mask(qV_ChromaLayout::k420);
    // Luma 16 and 235 with Cr 128 give red 0 and 255, as the first test shows. So the mask's alpha
    // varies per pixel even though the mask is 4:2:0 and the colour picture is 4:4:4.
    mask.luma = {16, 235, 128, 16, 235, 235, 16, 16};
    std::fill(mask.cr.begin(), mask.cr.end(), 128);
    mask.picture.planes[0].data = mask.luma.data();
    // This reuses the same output, so every alpha byte written by the first conversion is
    // overwritten.
    qV_ConvertPicture(colour.picture, nullptr, &mask.picture, out.data(), 6);
    // (i / 4) * 6 + i % 4 places the mask's i-th pixel at its row and column in the padded output.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[((i / 4) * 6 + i % 4) * 4 + 3], qV_RedFromYCr(mask.luma[i], 128)) << i;
}

} // namespace
