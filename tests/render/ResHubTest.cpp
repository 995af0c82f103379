/*
 * Checks the resource hub's naming, caching and clearing rules against real GL textures loaded
 * from PNG and XML files written to a temporary folder. The fixture registers the GL texture kinds
 * on a fresh hub and publishes it as the engine's hub, then withdraws it on teardown. Names are
 * normalised, so backslash and slash spellings reach one entry. Failed loads stand until NewFrame,
 * and ClearUnused drops entries that no outside shared pointer holds, atlas pages included.
 */
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ResHub.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace {

class RenderResHubTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        qV_RegisterGlTextureKinds(hub);
        // Published so code that reaches the hub through qV_Engine() finds this one; TearDown sets
        // it back to null so no later test sees a destroyed hub.
        qV_Engine().resHub = &hub;
        // Two images with identical pixels under different names, so entries can only be told
        // apart by name.
        dir.Write("img/a.png", TestImages::PngFromBgra(2, 2, SolidImage(2, 2, {1, 2, 3, 255})));
        dir.Write("img/b.png", TestImages::PngFromBgra(2, 2, SolidImage(2, 2, {1, 2, 3, 255})));
    }
    void TearDown() override { qV_Engine().resHub = nullptr; }

    GlTestContext gl;
    qV_ResHub hub;
    TestImages::TempDir dir;
};

} // namespace

TEST_F(RenderResHubTest, BackslashAndSlashNamesShareOneResource) {
    std::string backslashed = dir.Path("img/a");
    // Only the last slash is replaced, turning ".../img/a" into ".../img\a"; the hub must still
    // map it to the same entry.
    backslashed[backslashed.rfind('/')] = '\\';
    auto first = hub.GetTexture(dir.Path("img/a"));
    ASSERT_TRUE(first);
    EXPECT_EQ(hub.GetTexture(backslashed), first);
    EXPECT_EQ(hub.Find(backslashed), first);
    // The stored name is the slashed spelling, the one the first load used.
    EXPECT_EQ(first->name, dir.Path("img/a"));
    EXPECT_EQ(hub.Count(), 1u);
}

TEST_F(RenderResHubTest, TextureLookupIsQuietAboutTheMissingAtlas) {
    LogCapture log;
    ASSERT_TRUE(hub.GetTexture(dir.Path("img/a")));
    EXPECT_TRUE(log.Lines().empty());
    // The hub may probe for an atlas of this name before the image, and that probe must log
    // nothing.
    EXPECT_FALSE(hub.GetTexture(dir.Path("img/none")));
    // Only the image's own absence is reported, once.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("texture could not find"));
}

TEST_F(RenderResHubTest, FailuresAreNotCachedPastTheFrameAndFindNeverLoads) {
    // Find only looks in the cache and never loads, so it finds nothing even once the file exists.
    EXPECT_FALSE(hub.Find(dir.Path("img/late")));
    EXPECT_FALSE(hub.GetImageTexture(dir.Path("img/late")));
    EXPECT_EQ(hub.Count(), 0u);
    // The file appears after the load has already failed in this frame.
    dir.Write("img/late.png", TestImages::PngFromBgra(2, 2, SolidImage(2, 2, {1, 2, 3, 255})));
    EXPECT_FALSE(hub.Find(dir.Path("img/late")));
    // Within the frame the failure stands; the next frame tries again.
    EXPECT_FALSE(hub.GetImageTexture(dir.Path("img/late")));
    hub.NewFrame();
    EXPECT_TRUE(hub.GetImageTexture(dir.Path("img/late")));
    // An empty name yields nothing, and so does kind 2 under a name that loads fine as an image
    // texture.
    EXPECT_FALSE(hub.Get("", qV_ResHub::kImageTexture));
    EXPECT_FALSE(hub.Get(dir.Path("img/a"), 2));
}

TEST_F(RenderResHubTest, ClearUnusedKeepsWhatObjectsHold) {
    auto held = hub.GetTexture(dir.Path("img/a"));
    // A weak pointer owns nothing, so the hub's entry is the only owner of this texture.
    std::weak_ptr<qV_Texture> dropped = hub.GetTexture(dir.Path("img/b"));
    ASSERT_TRUE(held);
    ASSERT_FALSE(dropped.expired());
    hub.ClearUnused();
    EXPECT_EQ(hub.Find(dir.Path("img/a")), held);
    EXPECT_FALSE(hub.Find(dir.Path("img/b")));
    EXPECT_TRUE(dropped.expired());
    // Asked again, it is loaded again.
    EXPECT_TRUE(hub.GetTexture(dir.Path("img/b")));
}

TEST_F(RenderResHubTest, ClearUnusedFreesPagesOfAFreedAtlas) {
    // The atlas names "a" as its page, so loading the sheet also loads img/a as a second entry.
    dir.Write("img/sheet.xml",
              std::string("<frametexture><frame texture=\"a\" widht=\"2\" height=\"2\"/></frametexture>"));
    std::weak_ptr<qV_Texture> atlas = hub.GetTexture(dir.Path("img/sheet"));
    ASSERT_FALSE(atlas.expired());
    EXPECT_EQ(hub.Count(), 2u);
    hub.ClearUnused();
    // Once the atlas is freed, nothing holds its page either, so both entries go in one
    // ClearUnused.
    EXPECT_EQ(hub.Count(), 0u);
}

TEST_F(RenderResHubTest, AddReplacesUnderTheNormalisedName) {
    auto made = std::make_shared<qV_GeneratedTexture_Impl>();
    // The entry is stored under the normalised name, so the later Add with slashes replaces it
    // instead of adding a second one.
    hub.Add("gen\\one", made);
    EXPECT_EQ(hub.Find("gen/one"), made);
    auto other = std::make_shared<qV_GeneratedTexture_Impl>();
    hub.Add("gen/one", other);
    EXPECT_EQ(hub.Find("gen\\one"), other);
    EXPECT_EQ(hub.Count(), 1u);
}

TEST_F(RenderResHubTest, EnginePathsComeThroughTheFileManager) {
    dir.Write("game/assets/ui/button.png", TestImages::PngFromBgra(4, 2, SolidImage(4, 2, {1, 2, 3, 255})));
    dir.Write(
        "game/assets/ui/sheet.xml",
        std::string("<frametexture><frame texture=\"button\" widht=\"2\" height=\"2\"/></frametexture>"));
    qV_FileManager files;
    // Relative engine paths such as "assets/ui/button" resolve through this mount.
    files.Mount(dir.Path("game"));
    // Set only for the lookups below and cleared right after, so no later test reaches this local
    // file manager.
    qV_Engine().fileManager = &files;
    LogCapture log;
    auto image = hub.GetTexture("assets/ui/button");
    auto atlas = hub.GetTexture("assets\\ui\\sheet");
    EXPECT_FALSE(hub.GetTexture("assets/ui/none"));
    qV_Engine().fileManager = nullptr;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 4);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->GetDeviceTexture(0), image->GetDeviceTexture(0));
    // The quiet mode used while probing for an atlas is switched off again afterwards.
    EXPECT_FALSE(files.IsQuiet());
    // The quiet atlas probe leaves only the texture's own complaint.
    ASSERT_EQ(log.Lines().size(), 1u) << log.Lines()[0];
    EXPECT_TRUE(log.Contains("Error: texture could not find \"assets/ui/none\" file!"));
}

// The hub itself knows no device: textures come only from the kinds a back
// end registered, and those are the back end's own classes.
TEST_F(RenderResHubTest, TextureKindsComeFromTheRegisteredBackEnd) {
    // A hub with no registered kinds cannot make a texture and caches nothing for the failure.
    qV_ResHub bare;
    EXPECT_FALSE(bare.GetImageTexture(dir.Path("img/a")));
    EXPECT_EQ(bare.Count(), 0u);
    qV_RegisterGlTextureKinds(bare);
    auto texture = bare.GetImageTexture(dir.Path("img/a"));
    ASSERT_TRUE(texture);
    // The texture comes from the GL back end's own class.
    EXPECT_NE(dynamic_cast<qV_Texture_Impl*>(texture.get()), nullptr);
    ASSERT_TRUE(texture->GetDeviceTexture(0));
}
