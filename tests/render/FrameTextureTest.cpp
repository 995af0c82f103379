#include "engine/core/qV_Engine.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_ResHub.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* kAtlas = R"(<?xml version="1.0"?>
<frametexture>
  <frame texture="page" left="0" top="0" widht="32" height="16" x="16" y="8"/>
  <frame texture="page" left="32" top="16" widht="16" height="16" x="0" y="0"/>
  <frame texture="page" left="64" top="0" widht="64" height="32" x="10" y="5" alias="7"/>
  <frame alias="9"/>
  <frame texture="missing" left="0" top="0" widht="8" height="8"/>
</frametexture>)";

class RenderFrameTextureTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        qV_RegisterGlTextureKinds(hub);
        qV_Engine().resHub = &hub;
        // 128 x 64 page: left half of every frame opaque, right half clear.
        std::vector<uint8_t> px = SolidImage(128, 64, {0, 255, 0, 255});
        for (int y = 0; y < 64; ++y)
            for (int x = 96; x < 128; ++x)
                px[(static_cast<size_t>(y) * 128 + x) * 4 + 3] = 0;
        dir.Write("atlas/page.png", TestImages::PngFromBgra(128, 64, px));
        dir.Write("atlas/sheet.xml", std::string(kAtlas));
    }
    void TearDown() override { qV_Engine().resHub = nullptr; }

    GlTestContext gl;
    qV_ResHub hub;
    TestImages::TempDir dir;
};

} // namespace

TEST_F(RenderFrameTextureTest, FramesPivotsUvAndAliases) {
    auto tex = hub.GetTexture(dir.Path("atlas/sheet"));
    ASSERT_TRUE(tex);
    auto* atlas = dynamic_cast<qV_FrameTexture*>(tex.get());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->frames.size(), 5u);
    EXPECT_EQ(tex->GetFrameRect(0), (qV_Rect{-16, -8, 32, 16}));
    EXPECT_EQ(tex->GetUVRect(1), (qV_Rect{0.25f, 0.25f, 0.125f, 0.25f}));
    // Alias 7 names the third frame; 2 names it by index.
    EXPECT_EQ(tex->GetFrameRect(7), (qV_Rect{-10, -5, 64, 32}));
    EXPECT_EQ(tex->GetFrameRect(2), tex->GetFrameRect(7));
    EXPECT_EQ(tex->GetUVRect(7), (qV_Rect{0.5f, 0, 0.5f, 0.5f}));
    // Out of range, a frame without texture, a page that is not there.
    EXPECT_EQ(tex->GetFrameRect(42), qV_Rect{});
    EXPECT_EQ(tex->GetUVRect(-1), qV_Rect{});
    EXPECT_EQ(tex->GetDeviceTexture(9), nullptr);
    EXPECT_EQ(tex->GetDeviceTexture(4), nullptr);
    EXPECT_EQ(tex->GetUVRect(4), qV_Rect{});
    // Every frame on the page shares one device texture.
    ASSERT_NE(tex->GetDeviceTexture(0), nullptr);
    EXPECT_EQ(tex->GetDeviceTexture(0), tex->GetDeviceTexture(7));
    // The page went through the hub and is shared from there.
    EXPECT_TRUE(hub.Find(dir.Path("atlas/page")));
}

TEST_F(RenderFrameTextureTest, PixelHitTestReadsThePageAtTheFrame) {
    auto tex = hub.GetTexture(dir.Path("atlas/sheet"));
    ASSERT_TRUE(tex);
    qV_DrawParams p;
    p.frame = 7; // page x 64..128, clear from page x 96; pivot (10, 5)
    p.matrix = qV_Matrix::Translation(200, 200);
    EXPECT_TRUE(tex->HitTestPixel(200 - 10 + 5, 200, p));   // page x 69
    EXPECT_FALSE(tex->HitTestPixel(200 - 10 + 40, 200, p)); // page x 104
    EXPECT_FALSE(tex->HitTestPixel(200 - 20, 200, p));      // outside the frame
    p.frame = 4;                                            // no page: never hit
    EXPECT_FALSE(tex->HitTestPixel(200, 200, p));
    EXPECT_FALSE(tex->IsTransparentAt(0, 0));
}

TEST_F(RenderFrameTextureTest, WrongRootOrBrokenXmlIsNoAtlas) {
    for (const char* text : {"<frames><frame texture=\"page\"/></frames>", "<frametexture><frame", ""}) {
        SCOPED_TRACE(text);
        std::vector<SFrameDesc> frames;
        EXPECT_FALSE(ParseFrameTextureXml(text, std::strlen(text), frames));
    }
    dir.Write("atlas/bad.xml", std::string("<frames/>"));
    qV_FrameTexture_Impl tex;
    EXPECT_FALSE(tex.Load(dir.Path("atlas/bad")));
}

TEST_F(RenderFrameTextureTest, AtlasNamingItselfAsPageDoesNotRecurse) {
    dir.Write("atlas/self.xml",
              std::string("<frametexture><frame texture=\"self\" widht=\"4\" height=\"4\"/></frametexture>"));
    LogCapture log;
    auto tex = hub.GetTexture(dir.Path("atlas/self"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->GetDeviceTexture(0), nullptr);
    EXPECT_TRUE(log.Contains("refers to itself"));
}

TEST_F(RenderFrameTextureTest, PagesNamedThroughOtherSpellingsOfTheAtlasStopOnce) {
    // Each frame names the atlas itself again: "./shapes" and "/shapes" from
    // its folder. Without one spelling per file this loads for ever.
    dir.Write("atlas/shapes.xml", std::string("<frametexture>"
                                              "<frame texture=\"./shapes\" widht=\"4\" height=\"4\"/>"
                                              "<frame texture=\"/shapes\" widht=\"4\" height=\"4\"/>"
                                              "<frame texture=\"page\" widht=\"4\" height=\"4\"/>"
                                              "</frametexture>"));
    LogCapture log;
    auto tex = hub.GetTexture(dir.Path("atlas/shapes"));
    ASSERT_TRUE(tex);
    size_t loops = 0;
    for (const std::string& line : log.Lines())
        loops += line.find("refers to itself while loading") != std::string::npos;
    EXPECT_EQ(loops, 1u) << testing::PrintToString(log.Lines());
    auto* atlas = dynamic_cast<qV_FrameTexture*>(tex.get());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->frames.size(), 3u);
    EXPECT_EQ(atlas->frames[0].page, nullptr);
    EXPECT_NE(atlas->frames[2].page, nullptr) << "the real page still loads";
    EXPECT_EQ(hub.Find(dir.Path("atlas/./shapes")), tex);
}

TEST(ResHubNames, OneSpellingPerResource) {
    const struct {
        const char* raw;
        const char* normal;
    } cases[] = {
        {"assets/a/b", "assets/a/b"},
        {"assets/./a//b", "assets/a/b"},
        {"./assets/a", "assets/a"},
        {"assets\\a\\.\\b", "assets/a/b"},
        {"assets/a/", "assets/a"},
        {"/abs//path/./x", "/abs/path/x"},
        {"//x", "/x"},
        {".", ""},
        {"a/../b", "a/../b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qV_ResHub::NormaliseName(c.raw), c.normal) << c.raw;
}

TEST_F(RenderFrameTextureTest, BrokenAtlasXmlNamesItsFileAndLine) {
    dir.Write("atlas/broken.xml",
              std::string("<frametexture>\n<frame texture=\"page\"/>\n<frame texture=\"page\"\n"));
    LogCapture log;
    qV_FrameTexture_Impl tex;
    EXPECT_FALSE(tex.Load(dir.Path("atlas/broken")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("atlas/broken.xml:3:"), std::string::npos) << log.Lines()[0];
    // Named with its extension, the atlas is the same file.
    dir.Write("atlas/good.xml", std::string("<frametexture><frame alias=\"7\"/></frametexture>"));
    qV_FrameTexture_Impl named;
    EXPECT_TRUE(named.Load(dir.Path("atlas/good.xml")));
}
