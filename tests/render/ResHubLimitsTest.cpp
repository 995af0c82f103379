// What the resource hub does about content that would make it work without
// end: chains of resources that load each other, loads that fail again and
// again, and loads that run out of memory.

#include "engine/render/qV_ResHub.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

// A resource whose loading is whatever the test says.
class Scripted : public qV_Resource {
  public:
    explicit Scripted(std::function<bool(const std::string&)> load) : load_(std::move(load)) {}
    bool Load(const std::string& name) override { return load_(name); }

  private:
    std::function<bool(const std::string&)> load_;
};

constexpr int kKind = 7;

class ResHubLimits : public testing::Test {
  protected:
    void Make(std::function<bool(const std::string&)> load) {
        hub.SetFactory(kKind, [load] { return std::make_shared<Scripted>(load); });
    }
    qV_ResHub hub;
};

// Thirty thousand resources each loading the next (atlases naming the next
// atlas as their page) stop at the depth cap with one line, not a stack
// overflow; what loaded above the cut stays usable.
TEST_F(ResHubLimits, ChainsOfLoadsStopAtTheDepthCap) {
    int loads = 0;
    Make([&](const std::string& name) {
        ++loads;
        const int index = std::stoi(name.substr(name.rfind('/') + 1));
        if (index < 30000) (void)hub.Get("chain/" + std::to_string(index + 1), kKind);
        return true;
    });
    LogCapture log;
    EXPECT_TRUE(hub.Get("chain/0", kKind));
    EXPECT_EQ(loads, static_cast<int>(qV_ResHub::kMaxLoadDepth));
    ASSERT_EQ(log.Lines().size(), 1u) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("Error: resource \"chain/16\" is nested 16 levels deep")) << log.Lines()[0];
    // The chain down to the cut is cached; the rest is tried again when asked
    // for from the top.
    EXPECT_EQ(hub.Count(), qV_ResHub::kMaxLoadDepth);
    EXPECT_TRUE(hub.Get("chain/16", kKind));
}

// A failed load is remembered for the frame: a thousand frames of an atlas
// naming one broken page read it once.
TEST_F(ResHubLimits, FailedLoadsAreTriedOncePerFrame) {
    int loads = 0;
    Make([&](const std::string&) {
        ++loads;
        return false;
    });
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(hub.Get("broken/page", kKind));
    EXPECT_EQ(loads, 1);
    // Other spellings of the same name are the same failure.
    EXPECT_FALSE(hub.Get("broken//./page", kKind));
    EXPECT_EQ(loads, 1);
    hub.NewFrame();
    EXPECT_FALSE(hub.Get("broken/page", kKind));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(hub.Count(), 0u);
}

TEST_F(ResHubLimits, RunningOutOfMemoryWhileLoadingIsOneLineAndNoResource) {
    Make([](const std::string&) -> bool { throw std::bad_alloc(); });
    LogCapture log;
    EXPECT_FALSE(hub.Get("huge", kKind));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Error: out of memory while making resource \"huge\"; it is left out."))
        << log.Lines()[0];
    EXPECT_EQ(hub.Count(), 0u);
}

} // namespace
