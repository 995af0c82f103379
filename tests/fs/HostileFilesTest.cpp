// Game folders made by an attacker: special files, links out of the folder,
// entries that decode to more than the content budget allows.

#include "engine/core/qV_ContentBudget.h"
#include "fs/ArchiveMakers.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class HostileFiles : public FsTest {
  protected:
    ~HostileFiles() override { qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit); }
};

TEST_F(HostileFiles, FifoIsNoFileAndNeverBlocks) {
    fs::create_directories(gameFolder / "assets");
    // Without a writer, opening a FIFO for reading would wait for ever.
    ASSERT_EQ(mkfifo((gameFolder / "assets/data.pck").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((gameFolder / "assets/pipe.txt").c_str(), 0600), 0);
    WriteAsset("assets/config.json", "{}");
    LogCapture log;
    auto fm = Mount();
    EXPECT_TRUE(log.Contains("Error: can't open archive assets/data.pck: Can't open file: Invalid argument."))
        << testing::PrintToString(log.Lines());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(fm->ReadFile("assets/pipe.txt", bytes), 1);
    qV_FilePtr handle;
    EXPECT_EQ(fm->OpenFile("assets/pipe.txt", handle), 1);
    EXPECT_EQ(fm->ReadFile("assets/config.json", bytes), 0);
}

TEST_F(HostileFiles, FolderNamedLikeTheArchiveGivesAReason) {
    fs::create_directories(gameFolder / "assets/data.pck");
    LogCapture log;
    auto fm = Mount();
    EXPECT_TRUE(log.Contains("Error: can't open archive assets/data.pck: Can't open file: Is a directory."))
        << testing::PrintToString(log.Lines());
    EXPECT_FALSE(log.Contains("Success"));
}

TEST_F(HostileFiles, LinksOutOfTheGameFolderAreRefusedLikeClimbing) {
    const fs::path secret = temp.Write("outside/secret.txt", "secret");
    temp.Write("game/assets/inside/real.txt", "real");
    fs::create_directories(gameFolder / "assets");
    fs::create_symlink(secret, gameFolder / "assets/leak.txt");
    fs::create_directory_symlink(temp.Path() / "outside", gameFolder / "assets/outdir");
    fs::create_symlink(gameFolder / "assets/inside/real.txt", gameFolder / "assets/alias.txt");
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    for (const char* path : {"assets/leak.txt", "assets/outdir/secret.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fm->ReadFile(path, bytes), 1);
        EXPECT_FALSE(fm->Exists(path));
        EXPECT_TRUE(log.Contains(std::string("Error: refused path ") + path + ": it leaves its folder."));
    }
    // A link that stays inside the game folder is fine.
    ASSERT_EQ(fm->ReadFile("assets/alias.txt", bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "real");
}

TEST_F(HostileFiles, ArchiveEntriesBeyondTheContentBudgetAreRefused) {
    fs::create_directories(gameFolder / "assets");
    // Highly compressible: a small archive whose entry decodes to 3 MB.
    ASSERT_TRUE(MakeArchiveWithPackTool(
        gameFolder / "assets/data.pck",
        {{"assets/big.bin", std::string(3u << 20, '\0')}, {"assets/small.txt", "ok"}}));
    EXPECT_LT(fs::file_size(gameFolder / "assets/data.pck"), 64u << 10);
    qV_ContentBudget::SetLimit(size_t{2} << 20);
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(fm->ReadFile("assets/big.bin", bytes), 1);
    EXPECT_TRUE(log.Contains("Error: archive entry assets/big.bin needs 3 MB, more than the 2 MB left of the "
                             "content memory budget (\"Quovix.contentMemoryLimit\", 2 MB); refused."))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(fm->ReadFile("assets/small.txt", bytes), 0);
    qV_ContentBudget::SetLimit(size_t{4} << 20);
    EXPECT_EQ(fm->ReadFile("assets/big.bin", bytes), 0);
    EXPECT_EQ(bytes.size(), size_t{3} << 20);
}

TEST(ContentBudget, SharesHoldBytesUntilTheyGo) {
    qV_ContentBudget::SetLimit(1000);
    const size_t base = qV_ContentBudget::Used();
    {
        LogCapture log;
        ASSERT_TRUE(qV_ContentBudget::Fits(600, "a"));
        qV_ContentShare a(600);
        EXPECT_FALSE(qV_ContentBudget::Fits(500, "second picture"));
        EXPECT_TRUE(log.Contains("Error: second picture needs"));
        qV_ContentShare moved(std::move(a));
        EXPECT_EQ(qV_ContentBudget::Used(), base + 600);
        moved = qV_ContentShare();
        EXPECT_EQ(qV_ContentBudget::Used(), base);
    }
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}

} // namespace
