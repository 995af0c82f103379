// Made resources (text pictures) in the resource hub: kept for when they come
// back, but those nobody uses only within a share of the content budget,
// least recently used going first.

#include "engine/core/qV_ContentBudget.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ResHub.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Picture : qV_Resource {
    bool Load(const std::string&) override { return true; }
};

class ResHubMadeTest : public testing::Test {
  protected:
    // A budget whose made share is 1,000 bytes.
    void SetUp() override { qV_ContentBudget::SetLimit(16 * 1000); }
    void TearDown() override { qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit); }

    std::shared_ptr<qV_Resource> Make(const std::string& name, size_t bytes) {
        auto picture = std::make_shared<Picture>();
        hub.AddMade(name, picture, bytes);
        return picture;
    }

    qV_ResHub hub;
};

TEST_F(ResHubMadeTest, UnusedBeyondTheShareGoLeastRecentlyUsedFirst) {
    ASSERT_EQ(qV_ResHub::UnusedMadeShare(), 1000u);
    auto shown = Make("shown", 5000); // in use: never counted, never freed
    auto x = Make("x", 300);          // made first, but shown until now
    Make("y", 300);
    Make("z", 300);
    EXPECT_EQ(hub.TrimUnusedMade(), 600u) << "x is in use here: not counted";
    x.reset();
    EXPECT_TRUE(hub.Find("y")) << "y comes back: the most recently used";
    // 1,200 unused bytes: one picture must go, the one unused the longest.
    Make("w", 300);
    EXPECT_EQ(hub.TrimUnusedMade(), 900u);
    EXPECT_FALSE(hub.Find("z"));
    for (const char* name : {"shown", "x", "y", "w"})
        EXPECT_TRUE(hub.Find(name)) << name;
    EXPECT_EQ(hub.Count(), 4u);
    // A picture that alone is larger than the share does not stay unused.
    shown.reset();
    EXPECT_LE(hub.TrimUnusedMade(), 1000u);
    EXPECT_FALSE(hub.Find("shown"));
}

TEST_F(ResHubMadeTest, AddingKeepsTheUnusedBoundedWithoutAnyClear) {
    // A counter that changes every frame: each picture is shown once, then
    // nobody uses it. The hub never holds more than the share and an eighth.
    std::shared_ptr<qV_Resource> current;
    size_t most = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        current = Make("count " + std::to_string(frame), 40);
        most = std::max(most, hub.Count());
    }
    EXPECT_LE(most, 1 + (1000 + 1000 / 8 + 40) / 40);
    EXPECT_GE(most, 1000 / 40) << "the share is used, not emptied";
    EXPECT_TRUE(hub.Find("count 9999"));
    EXPECT_TRUE(hub.Find("count 9998")) << "a recent text stays to come back";
    EXPECT_FALSE(hub.Find("count 0"));
}

TEST_F(ResHubMadeTest, ClearAndPlainEntriesLeaveTheMadeBookkeeping) {
    Make("gone", 900);
    hub.ClearUnused();
    EXPECT_EQ(hub.Count(), 0u);
    // A plain entry under a made name is no longer made: never trimmed.
    auto made = Make("name", 2000);
    auto plain = std::make_shared<Picture>();
    hub.Add("name", plain);
    made.reset();
    plain.reset();
    EXPECT_EQ(hub.TrimUnusedMade(), 0u);
    EXPECT_TRUE(hub.Find("name"));
    // Made again after a clear: counted again (and too large to stay).
    hub.ClearUnused();
    Make("gone", 2000);
    EXPECT_EQ(hub.TrimUnusedMade(), 0u);
    EXPECT_FALSE(hub.Find("gone"));
}

TEST(GeneratedTextureBudgetTest, MadePicturesAreChargedWhileTheyLive) {
    GlTestContext gl;
    ASSERT_TRUE(gl.Ok());
    const size_t base = qV_ContentBudget::Used();
    const std::vector<uint8_t> pixels(size_t{100} * 50 * 4, 200);
    {
        qV_GeneratedTexture_Impl texture;
        ASSERT_TRUE(texture.CreateFromPixels(pixels.data(), 100, 50));
        EXPECT_GE(qV_ContentBudget::Used(), base + 100 * 50 * 4);
        // A picture larger than what is left is refused with one line.
        qV_ContentBudget::SetLimit(qV_ContentBudget::Used() + 1000);
        LogCapture log;
        qV_GeneratedTexture_Impl refused;
        EXPECT_FALSE(refused.CreateFromPixels(pixels.data(), 100, 50));
        EXPECT_TRUE(log.Contains("Error: a texture of 100 x 50 pixels needs 1 MB")) << log.Lines().size();
        qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
    }
    EXPECT_EQ(qV_ContentBudget::Used(), base);
}

} // namespace
