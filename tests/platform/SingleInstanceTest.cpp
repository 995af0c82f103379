/*
 * Checks one-instance-per-name locking. qV_SingleInstance takes a lock named from a string and
 * reports First or Running; a refused second instance leaves a raise request that the holder can
 * take once. qG_InstanceGuard claims a name from a title, a host window id and an optional display
 * identity, and qV_XServerIdentity reduces X display names to one form per server. The fixture
 * points XDG_RUNTIME_DIR at a temporary folder, so lock files land there and stale-file cleanup
 * can be observed.
 */
#include "app/qG_Preflight.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_DisplayCheck.h"
#include "platform/sdl/qV_SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Result = qV_SingleInstance::Result;

// Points the lock folder at a private one for the test.
class SingleInstanceTest : public ::testing::Test {
  protected:
    // folder_ is declared before runtime_ so the folder exists when its path is read. Members are
    // destroyed in reverse order, so runtime_ goes before folder_.
    TempFolder folder_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.Path().string()};
};

// The second instance is refused while the first holds the name, and its attempt sets a raise
// request on the first. A different title is a different name.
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

// Leaving scope releases the lock, so the same name can be acquired again at once.
TEST_F(SingleInstanceTest, NameIsFreeAgainWhenTheHolderEnds) {
    {
        qV_SingleInstance first("Quovix\nTitle");
        ASSERT_EQ(first.Acquire(), Result::First);
    }
    qV_SingleInstance next("Quovix\nTitle");
    EXPECT_EQ(next.Acquire(), Result::First);
}

// Claim succeeds once per title and host window id; 0 is claimed once, like any other id.
TEST_F(SingleInstanceTest, OneSaverPerHostWindow) {
    Quovix_Impl engine([] { return 0.0; });
    qG_InstanceGuard monitorA(engine), monitorB(engine), again(engine), own(engine), ownAgain(engine);
    EXPECT_TRUE(monitorA.Claim("Title", 0x200001));
    EXPECT_TRUE(monitorB.Claim("Title", 0x400001));
    EXPECT_FALSE(again.Claim("Title", 0x200001));
    EXPECT_TRUE(own.Claim("Title", 0));
    EXPECT_FALSE(ownAgain.Claim("Title", 0));
}

// Window ids repeat between X servers: the same window on two displays is
// two savers, the same one on two names of one display is one.
TEST_F(SingleInstanceTest, OneSaverPerHostWindowAndDisplay) {
    // The same window id is claimed on two different display identities, but not twice on the same
    // one.
    Quovix_Impl engine([] { return 0.0; });
    qG_InstanceGuard first(engine, "x11 :7"), second(engine, "x11 :8"), again(engine, "x11 :7");
    EXPECT_TRUE(first.Claim("Title", 0x200001));
    EXPECT_TRUE(second.Claim("Title", 0x200001));
    EXPECT_FALSE(again.Claim("Title", 0x200001));
}

// The screen number after the dot is dropped. unix, localhost and the host name given as the
// second argument (box) all become the bare local form, and a remote host keeps its name.
TEST(XServerIdentityTest, NamesOfOneServerAgree) {
    const struct {
        const char* name;
        const char* identity;
    } cases[] = {
        {":7", ":7"},
        {":7.1", ":7"},
        {"unix:7.0", ":7"},
        {"localhost:7", ":7"},
        {"box:7.2", ":7"}, // this machine's own name
        {"example.org:10.0", "example.org:10"},
        {"::1:3", "::1:3"},
        {"decnet::4", "decnet:4"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qV_XServerIdentity(c.name, "box"), c.identity) << c.name;
}

// A saver killed with SIGKILL leaves its lock file; the next start of any
// saver removes it, whatever window it was for. Held files stay.
TEST_F(SingleInstanceTest, StaleLockFilesOfAnyWindowAreRemoved) {
    namespace fs = std::filesystem;
    // A lock file with the instance file naming that no process holds. The fixture folder is the
    // lock folder, so the next Acquire finds it.
    const fs::path stale = folder_.Path() / "quovix-00000000deadbeef.lock";
    std::ofstream(stale) << "12345\n";
    const fs::path other = folder_.Path() / "notes.lock"; // not ours
    std::ofstream(other) << "x\n";
    // Different window lines give different names, so both instances acquire First; it is the
    // second start that removes the stale file.
    qV_SingleInstance running("Quovix\nTitle\nwindow 1");
    ASSERT_EQ(running.Acquire(), Result::First);

    qV_SingleInstance next("Quovix\nTitle\nwindow 2");
    ASSERT_EQ(next.Acquire(), Result::First);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(running.LockPath())) << "the running instance keeps its file";
    EXPECT_TRUE(fs::exists(next.LockPath()));
}

TEST_F(SingleInstanceTest, LockFolderIsPrivate) {
    qV_SingleInstance first("x");
    ASSERT_EQ(first.Acquire(), Result::First);
    // rfind from position 0 matches only at the start, so this checks that the lock path lies
    // inside the folder named by XDG_RUNTIME_DIR.
    EXPECT_EQ(first.LockPath().rfind(folder_.Path().string(), 0), 0u);
}

} // namespace
