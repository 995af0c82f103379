#include "app/qG_Preflight.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Result = qV_SingleInstance::Result;

// Points the lock folder at a private one for the test.
class SingleInstanceTest : public ::testing::Test {
  protected:
    TempFolder folder_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.Path().string()};
};

TEST_F(SingleInstanceTest, SecondHolderIsRefusedAndRaisesTheFirst) {
    qV_SingleInstance first("Quovix\nTitle");
    ASSERT_EQ(first.Acquire(), Result::First);
    EXPECT_FALSE(first.TakeRaiseRequest());
    {
        qV_SingleInstance second("Quovix\nTitle");
        EXPECT_EQ(second.Acquire(), Result::Running);
    }
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest()) << "a request is taken once";

    qV_SingleInstance other("Quovix\nAnother title");
    EXPECT_EQ(other.Acquire(), Result::First);
}

TEST_F(SingleInstanceTest, NameIsFreeAgainWhenTheHolderEnds) {
    {
        qV_SingleInstance first("Quovix\nTitle");
        ASSERT_EQ(first.Acquire(), Result::First);
    }
    qV_SingleInstance next("Quovix\nTitle");
    EXPECT_EQ(next.Acquire(), Result::First);
}

TEST_F(SingleInstanceTest, OneSaverPerHostWindow) {
    Quovix_Impl engine([] { return 0.0; });
    qG_InstanceGuard monitorA(engine), monitorB(engine), again(engine), own(engine), ownAgain(engine);
    EXPECT_TRUE(monitorA.Claim("Title", 0x200001));
    EXPECT_TRUE(monitorB.Claim("Title", 0x400001));
    EXPECT_FALSE(again.Claim("Title", 0x200001));
    EXPECT_TRUE(own.Claim("Title", 0));
    EXPECT_FALSE(ownAgain.Claim("Title", 0));
}

TEST_F(SingleInstanceTest, LockFolderIsPrivate) {
    qV_SingleInstance first("x");
    ASSERT_EQ(first.Acquire(), Result::First);
    EXPECT_EQ(first.LockPath().rfind(folder_.Path().string(), 0), 0u);
}

} // namespace
