// Game folders made by an attacker: special files, links out of the folder,
// entries that decode to more than the content budget allows.

#include "engine/core/qV_ContentBudget.h"
#include "fs/ArchiveMakers.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <tinyxml2.h>

#include <cstdint>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The content budget limit is set through static calls, so a test that lowers it would leave it
// lowered for the tests after it. The destructor puts back the default.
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
    // Mounting must return rather than wait. The archive path is a FIFO, so it is reported as
    // unopenable with the reason Invalid argument and skipped.
    auto fm = Mount();
    EXPECT_TRUE(log.Contains("Error: can't open archive assets/data.pck: Can't open file: Invalid argument."))
        << testing::PrintToString(log.Lines());
    std::vector<uint8_t> bytes;
    // A FIFO under a loose path is not read as a file by ReadFile or OpenFile, while a regular
    // file beside it still reads.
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
    // Success is the text for no error, so its absence shows that the reason came from the failure
    // itself.
    EXPECT_FALSE(log.Contains("Success"));
}

TEST_F(HostileFiles, LinksOutOfTheGameFolderAreRefusedLikeClimbing) {
    const fs::path secret = temp.Write("outside/secret.txt", "secret");
    temp.Write("game/assets/inside/real.txt", "real");
    fs::create_directories(gameFolder / "assets");
    // There are three links: one to a file outside, one to a folder outside, and one that stays
    // inside the game folder.
    fs::create_symlink(secret, gameFolder / "assets/leak.txt");
    fs::create_directory_symlink(temp.Path() / "outside", gameFolder / "assets/outdir");
    fs::create_symlink(gameFolder / "assets/inside/real.txt", gameFolder / "assets/alias.txt");
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    for (const char* path : {"assets/leak.txt", "assets/outdir/secret.txt"}) {
        SCOPED_TRACE(path);
        // Both links out are refused with the same line as a climbing path, and Exists answers
        // false for them.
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
    // The archive stays under 64 KB, so only the entry's decoded size, not the archive's, can
    // exceed the 2 MB limit set next.
    EXPECT_LT(fs::file_size(gameFolder / "assets/data.pck"), 64u << 10);
    qV_ContentBudget::SetLimit(size_t{2} << 20);
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    // The 3 MB entry needs more than the 2 MB left and is refused with one line giving both
    // amounts and the setting's name. The small entry still reads.
    EXPECT_EQ(fm->ReadFile("assets/big.bin", bytes), 1);
    EXPECT_TRUE(log.Contains("Error: archive entry assets/big.bin needs 3 MB, more than the 2 MB left of the "
                             "content memory budget (\"Quovix.contentMemoryLimit\", 2 MB); refused."))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(fm->ReadFile("assets/small.txt", bytes), 0);
    // The limit is consulted at each read, not at mount: raising it to 4 MB lets the same mounted
    // entry read all 3145728 bytes.
    qV_ContentBudget::SetLimit(size_t{4} << 20);
    EXPECT_EQ(fm->ReadFile("assets/big.bin", bytes), 0);
    EXPECT_EQ(bytes.size(), size_t{3} << 20);
}

// Sizes come from the file system (or the archive's directory) before a
// byte is read: a sparse file of gigabytes costs nothing to refuse, and the
// refusal is the only line (no "not found" after it).
TEST_F(HostileFiles, FilesBeyondTheCapAreRefusedBeforeReading) {
    WriteAsset("assets/scr/mod_scr.lua", "");
    // resize_file makes an 8 GiB file of holes, 8589934592 bytes, without writing them.
    fs::resize_file(gameFolder / "assets/scr/mod_scr.lua", uint64_t{8} << 30);
    ASSERT_TRUE(MakeArchiveWithPackTool(gameFolder / "assets/data.pck",
                                        {{"assets/big.json", std::string(3u << 20, ' ')}}));
    auto fm = Mount();
    const size_t used = qV_ContentBudget::Used();
    struct Case {
        const char* path;
        // An empty limit falls back to the game-file cap. A given limit supplies both the byte cap
        // and the label that the refusal line uses.
        qV_ReadLimit limit;
        const char* line;
    };
    const Case cases[] = {
        {"assets/scr/mod_scr.lua",
         {},
         "Error: assets/scr/mod_scr.lua is 8589934592 bytes, more than a game file may have (268435456); "
         "refused."},
        {"assets/big.json",
         {size_t{1} << 20, "a configuration"},
         "Error: assets/big.json is 3145728 bytes, more than a configuration may have (1048576); refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        std::vector<uint8_t> bytes;
        // Each refusal returns 1, leaves bytes empty, logs only its own line and charges nothing
        // to the content budget.
        EXPECT_EQ(fm->ReadFile(c.path, bytes, c.limit), 1);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(log.Lines(), std::vector<std::string>({c.line}));
        EXPECT_EQ(qV_ContentBudget::Used(), used);
    }
    // Within the limit the same entry reads.
    std::vector<uint8_t> bytes;
    // Under the default cap the 3 MB entry reads, so only the 1 MB configuration limit refused it.
    EXPECT_EQ(fm->ReadFile("assets/big.json", bytes), 0);
    EXPECT_EQ(bytes.size(), size_t{3} << 20);
}

// Loose files count against the content budget like archive entries.
TEST_F(HostileFiles, LooseFilesBeyondTheContentBudgetAreRefused) {
    WriteAsset("assets/big.bin", std::string(3u << 20, 'x'));
    auto fm = Mount();
    // The limit is lowered after mounting. The loose file is refused at read time with the same
    // wording as an archive entry, but named a file.
    qV_ContentBudget::SetLimit(size_t{2} << 20);
    LogCapture log;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(fm->ReadFile("assets/big.bin", bytes), 1);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>({"Error: file assets/big.bin needs 3 MB, more than the 2 MB "
                                        "left of the content memory budget "
                                        "(\"Quovix.contentMemoryLimit\", 2 MB); refused."}));
}

TEST(ContentBudget, SharesHoldBytesUntilTheyGo) {
    qV_ContentBudget::SetLimit(1000);
    const size_t base = qV_ContentBudget::Used();
    {
        LogCapture log;
        // Fits only checks and charges nothing: Used is base plus 600 below, counting share a
        // alone.
        ASSERT_TRUE(qV_ContentBudget::Fits(600, "a"));
        qV_ContentShare a(600);
        // 600 held plus 500 asked exceeds the 1000 limit, so Fits refuses and logs the label it
        // was given.
        EXPECT_FALSE(qV_ContentBudget::Fits(500, "second picture"));
        EXPECT_TRUE(log.Contains("Error: second picture needs"));
        // Moving a share transfers its 600 bytes without charging them twice, and assigning an
        // empty share gives them back.
        qV_ContentShare moved(std::move(a));
        EXPECT_EQ(qV_ContentBudget::Used(), base + 600);
        moved = qV_ContentShare();
        EXPECT_EQ(qV_ContentBudget::Used(), base);
    }
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}

TEST(ContentBudget, SharesGrowOnlyWhileTheyFitAndGiveBack) {
    // The limit sits 1000 above whatever is already charged, so the numbers below hold whatever
    // earlier code still holds.
    qV_ContentBudget::SetLimit(qV_ContentBudget::Used() + 1000);
    const size_t base = qV_ContentBudget::Used();
    {
        LogCapture log;
        qV_ContentShare share;
        EXPECT_TRUE(share.Grow(400, "parsed values"));
        EXPECT_TRUE(share.Grow(400, "parsed values"));
        // A third 400 would bring the share to 1200, past the 1000, so Grow refuses and the share
        // keeps its 800.
        EXPECT_FALSE(share.Grow(400, "parsed values"));
        EXPECT_EQ(share.Bytes(), 800u);
        EXPECT_EQ(qV_ContentBudget::Used(), base + 800);
        ASSERT_EQ(log.Lines().size(), 1u);
        // The amounts in the line are rounded to whole megabytes: the bytes needed up to 1 MB, the
        // 200 left down to 0 MB.
        EXPECT_TRUE(log.Contains("Error: parsed values needs 1 MB, more than the 0 MB left"));
        // 200 more fits exactly at the limit, but 201 does not.
        EXPECT_TRUE(qV_ContentBudget::HasRoom(200));
        EXPECT_FALSE(qV_ContentBudget::HasRoom(201));
        share.Release();
        EXPECT_EQ(qV_ContentBudget::Used(), base);
        // After Release the whole 1000 fits, and leaving the block returns it when the share goes.
        EXPECT_TRUE(share.Grow(1000, "parsed values"));
    }
    EXPECT_EQ(qV_ContentBudget::Used(), base);
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}

TEST(ContentBudget, GuardedLoadsTurnAllocationFailuresIntoOneLine) {
    LogCapture log;
    EXPECT_TRUE(qV_GuardedLoad("a picture", [] { return true; }));
    // A false result passes through without a log line; only allocation failures are reported.
    EXPECT_FALSE(qV_GuardedLoad("a picture", [] { return false; }));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(qV_GuardedLoad("a huge picture", []() -> bool { throw std::bad_alloc(); }));
    // reserve beyond max_size throws std::length_error, which is reported with the same
    // out-of-memory line as bad_alloc.
    EXPECT_FALSE(qV_GuardedLoad("a vector", [] {
        std::vector<uint64_t> v;
        v.reserve(v.max_size() + 1);
        return true;
    }));
    EXPECT_EQ(log.Lines(), std::vector<std::string>({
                               "Error: out of memory while making a huge picture; it is left out.",
                               "Error: out of memory while making a vector; it is left out.",
                           }));
}

// The bound charged before an XML parse holds for what tinyxml2 really
// makes, whatever the text is made of.
TEST(ContentBudget, XmlParseBoundCoversWhatTheParserTakes) {
    EXPECT_GE(qV_ContentBudget::kXmlNodeBytes, sizeof(tinyxml2::XMLElement) + sizeof(tinyxml2::XMLText));
    EXPECT_GE(qV_ContentBudget::kXmlAttributeBytes, sizeof(tinyxml2::XMLAttribute));
    // An empty text still costs one byte for the terminator and one node.
    EXPECT_EQ(qV_ContentBudget::XmlParseBytes("", 0), 1 + qV_ContentBudget::kXmlNodeBytes);
    const std::string text = "<a b='1' c=\"2\">x<d/>y<!-- z --></a>";
    // The 35-character text costs 36 bytes, plus five node charges and two attribute charges, one
    // for each of the attributes b and c.
    EXPECT_EQ(qV_ContentBudget::XmlParseBytes(text.data(), text.size()),
              text.size() + 1 + 5 * qV_ContentBudget::kXmlNodeBytes +
                  2 * qV_ContentBudget::kXmlAttributeBytes);
}

} // namespace
