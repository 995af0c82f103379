#include "engine/render/qV_HitMask.h"
#include "engine/render/qV_ImageHelper.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 10);
            p[1] = static_cast<uint8_t>(y * 20);
            p[2] = 200;
            p[3] = static_cast<uint8_t>(x == 0 ? 0 : 255);
        }
    return bgra;
}

} // namespace

TEST(RenderImageDecode, PngKeepsPixelsInBlueGreenRedAlphaOrder) {
    const auto bgra = Gradient(7, 5);
    const auto file = TestImages::PngFromBgra(7, 5, bgra);
    SImageFile image;
    ASSERT_TRUE(qV_ImageHelper::DecodePNG(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.byteSize, 7 * 5 * 4);
    EXPECT_EQ(image.pixels, bgra);
}

TEST(RenderImageDecode, JpegRoundTripThroughTheWriter) {
    std::vector<uint8_t> bgra(16 * 8 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 40;      // blue
        bgra[i + 1] = 120; // green
        bgra[i + 2] = 220; // red
        bgra[i + 3] = 255;
    }
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(qV_ImageHelper::EncodeJPEG(bgra.data(), 16, 8, jpeg));
    SImageFile image;
    ASSERT_TRUE(qV_ImageHelper::DecodeJPEG(jpeg.data(), jpeg.size(), image));
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        EXPECT_NEAR(image.pixels[i], 40, 3);
        EXPECT_NEAR(image.pixels[i + 1], 120, 3);
        EXPECT_NEAR(image.pixels[i + 2], 220, 3);
        EXPECT_EQ(image.pixels[i + 3], 255);
    }
}

struct RejectedImage {
    const char* what;
    std::vector<uint8_t> bytes;
    bool png;
    const char* message;
};

TEST(RenderImageDecode, RejectsUnsupportedAndHostileImagesWithOneLine) {
    const auto goodPng = TestImages::PngFromBgra(64, 64, Gradient(64, 64));
    std::vector<uint8_t> jpeg;
    const auto px = Gradient(32, 32);
    ASSERT_TRUE(qV_ImageHelper::EncodeJPEG(px.data(), 32, 32, jpeg));
    const std::vector<RejectedImage> cases = {
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, true, "is not recognized as a PNG file"},
        {"empty png", {}, true, "is not recognized as a PNG file"},
        {"24-bit png", TestImages::Png(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 9)), true,
         "Error: PNG image is not 32 bit format. File t"},
        {"gray png", TestImages::Png(2, 2, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(4, 9)), true,
         "not 32 bit format"},
        {"gray+alpha png", TestImages::Png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, std::vector<uint8_t>(8, 9)),
         true, "not 32 bit format"},
        {"palette png", TestImages::Png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, std::vector<uint8_t>(4, 1)), true,
         "not 32 bit format"},
        {"16-bit rgba png", TestImages::Png(2, 2, PNG_COLOR_TYPE_RGBA, 16, std::vector<uint8_t>(32, 9)), true,
         "not 32 bit format"},
        {"header cut", std::vector<uint8_t>(goodPng.begin(), goodPng.begin() + 20), true,
         "Error: Error during init_io"},
        {"data cut", std::vector<uint8_t>(goodPng.begin(), goodPng.begin() + goodPng.size() / 2), true,
         "Error: Error during read_image"},
        {"100000 x 100000 header", TestImages::PngHeaderOnly(100000, 100000), true,
         "Error: PNG image is too large (100000 x 100000). File t"},
        {"20000 x 1 header", TestImages::PngHeaderOnly(20000, 1), true, "too large"},
        {"gray jpeg", TestImages::GrayJpeg(8, 8), false, "Error: JPEG image is not 24 bit format. File t"},
        {"not a jpeg", {'h', 'e', 'l', 'l', 'o'}, false, "Error: JPEG code has signaled an error. File t"},
        {"empty jpeg", {}, false, "File t is not have jpg header"},
        {"jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 2), false,
         "JPEG code has signaled an error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        SImageFile image;
        image.path = "t";
        const bool ok = c.png ? qV_ImageHelper::DecodePNG(c.bytes.data(), c.bytes.size(), image)
                              : qV_ImageHelper::DecodeJPEG(c.bytes.data(), c.bytes.size(), image);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(image.pixels.empty());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains(c.message)) << log.Lines()[0];
    }
}

TEST(RenderImageDecode, TruncatedJpegScanStillDecodes) {
    // libjpeg pads a cut scan with grey: the picture is damaged, not refused.
    const auto px = Gradient(32, 32);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(qV_ImageHelper::EncodeJPEG(px.data(), 32, 32, jpeg));
    jpeg.resize(jpeg.size() * 3 / 4);
    LogCapture log;
    SImageFile image;
    EXPECT_TRUE(qV_ImageHelper::DecodeJPEG(jpeg.data(), jpeg.size(), image));
    EXPECT_EQ(image.pixels.size(), 32u * 32 * 4);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(RenderHitMask, BitLayoutIsColumnBlocksOfThirtyTwo) {
    auto mask = qV_HitMask::Create(40, 3);
    ASSERT_TRUE(mask);
    // height x (floor((40 - 1) / 32) + 1) words
    EXPECT_EQ(mask->WordCount(), 6u);
    mask->Set(33, 1, true);
    mask->Set(5, 2, true);
    EXPECT_EQ(mask->Words()[3 * 1 + 1], 1u << 1);
    EXPECT_EQ(mask->Words()[2], 1u << 5);
    EXPECT_TRUE(mask->IsOpaque(33, 1));
    EXPECT_FALSE(mask->IsOpaque(32, 1));
    // Outside the mask reads as transparent, never out of bounds.
    EXPECT_FALSE(mask->IsOpaque(40, 0));
    EXPECT_FALSE(mask->IsOpaque(0, 3));
    EXPECT_FALSE(mask->IsOpaque(-1, 0));
    EXPECT_FALSE(qV_HitMask::Create(32768, 1));
    EXPECT_FALSE(qV_HitMask::Create(1, -1));
}

TEST(RenderHitMask, FromAlphaSetsOpaquePixels) {
    const auto bgra = Gradient(7, 5); // column 0 transparent
    auto mask = qV_HitMask::FromAlpha(bgra.data(), 7, 5, 7 * 4);
    ASSERT_TRUE(mask);
    for (int y = 0; y < 5; ++y) {
        EXPECT_FALSE(mask->IsOpaque(0, y));
        for (int x = 1; x < 7; ++x)
            EXPECT_TRUE(mask->IsOpaque(x, y));
    }
}
