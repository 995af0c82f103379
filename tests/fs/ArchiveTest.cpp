/*
 * Tests reading assets from the password-protected archive assets/data.pck through the file
 * manager. Each parameterised test runs once with an archive from the pack tool's writer and once
 * with one from the zip program. Damage is simulated by rewriting little-endian fields of an
 * entry's ZIP central directory record in place. The tests then check which reads fail and the
 * exact error lines logged. Loose files in the game folder sit beside the archive, and several
 * tests rely on them still being served.
 */
#include "engine/fs/qV_DataProviderArchive.h"
#include "fs/ArchiveMakers.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <cstring>
#include <gmock/gmock.h>

namespace fs = std::filesystem;

namespace {
using Maker = bool (*)(const fs::path&, const ArchiveFiles&, const std::string&);

// Field offsets of a ZIP central directory record.
constexpr size_t kCdFlags = 8, kCdMethod = 10, kCdCrc = 16, kCdCompSize = 20, kCdSize = 24, kCdNameLen = 28,
                 kCdName = 46;

// Offset of the central directory record of one entry, or npos.
size_t FindCentralRecord(const std::string& bytes, const std::string& name) {
    // Scans byte by byte for the central record signature, stopping once a record carrying this
    // name could no longer fit in the remaining bytes.
    for (size_t at = 0; at + kCdName + name.size() <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "PK\x01\x02", 4) != 0) continue;
        // The name length is a 16-bit little-endian field, assembled from its two bytes.
        const size_t nameLen = static_cast<uint8_t>(bytes[at + kCdNameLen]) |
                               (static_cast<size_t>(static_cast<uint8_t>(bytes[at + kCdNameLen + 1])) << 8);
        // Both the length and the bytes must agree, so a name that is only a prefix of a longer
        // stored name is not matched.
        if (nameLen == name.size() && bytes.compare(at + kCdName, name.size(), name) == 0) return at;
    }
    return std::string::npos;
}

// Overwrites a little-endian field (4 bytes, or `width`) of one entry's central record.
bool PatchCentralField(const fs::path& archive, const std::string& name, size_t field, uint32_t value,
                       int width = 4) {
    // The whole file is read, patched in memory and written back over the original.
    std::string bytes = ReadWholeFile(archive);
    const size_t at = FindCentralRecord(bytes, name);
    if (at == std::string::npos) return false;
    // Writes the low width bytes of value, least significant first. Width 2 suits the flags and
    // method fields.
    for (int i = 0; i < width; ++i)
        bytes[at + field + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    std::ofstream(archive, std::ios::binary) << bytes;
    return true;
}

// Reads a 4-byte little-endian field of the entry's record, or returns 0 when the record is not
// found.
uint32_t CentralField(const fs::path& archive, const std::string& name, size_t field) {
    const std::string bytes = ReadWholeFile(archive);
    const size_t at = FindCentralRecord(bytes, name);
    uint32_t v = 0;
    for (int i = 0; at != std::string::npos && i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + field + i])) << (8 * i);
    return v;
}
} // namespace

class ArchiveTest : public FsTest, public testing::WithParamInterface<Maker> {
  protected:
    fs::path ArchivePath() { return gameFolder / "assets/data.pck"; }
    void MakeArchive(const ArchiveFiles& files, const std::string& password = qvtool::kArchivePassword) {
        fs::create_directories(gameFolder / "assets");
        // GetParam selects the writer, which makes every TEST_P body run against both kinds of
        // archive.
        ASSERT_TRUE(GetParam()(ArchivePath(), files, password));
    }
};

TEST_P(ArchiveTest, ReadsLowerCaseEntriesUnderAnySpelling) {
    const std::string png(3000, '\x89');
    MakeArchive({{"assets/a.png", png}, {"assets/config.json", "{}"}, {"assets/Big.txt", "capital"}});
    auto fm = Mount();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(fm->ReadFile("assets/a.png", bytes), 0);
    EXPECT_EQ(AsText(bytes), png);
    // ReadFile accepts backslashes and capitals in the request and still finds the lower-case
    // entry, while Exists compares names exactly.
    ASSERT_EQ(fm->ReadFile("assets\\A.PNG", bytes), 0);
    EXPECT_EQ(AsText(bytes), png);
    EXPECT_TRUE(fm->Exists("assets/a.png"));
    EXPECT_FALSE(fm->Exists("assets/A.png")) << "existence is an exact look-up";
    EXPECT_TRUE(fm->Exists("assets/config.json")) << "the start-up check passes";

    // An entry stored with capitals exists but can never be read.
    EXPECT_TRUE(fm->Exists("assets/Big.txt"));
    LogCapture log;
    // Neither spelling reaches the entry stored with a capital, and each failure logs the path as
    // it was requested.
    EXPECT_EQ(fm->ReadFile("assets/Big.txt", bytes), 1);
    EXPECT_EQ(fm->ReadFile("assets/big.txt", bytes), 1);
    EXPECT_THAT(log.Lines(), testing::ElementsAre("Error: file not found assets/Big.txt.",
                                                  "Error: file not found assets/big.txt."));
}

TEST_P(ArchiveTest, StreamsAndHandlesOnlyForFilesThatAlsoExistLoose) {
    MakeArchive({{"assets/only-packed.ogg", "packed"}, {"assets/both.ogg", "packed"}});
    WriteAsset("assets/both.ogg", "loose");
    auto fm = Mount();
    std::shared_ptr<qV_InStreamInterface> stream;
    // A file that lives only in the archive can be read whole, but it gives no stream or handle:
    // the call returns 1 and stream stays empty.
    EXPECT_EQ(fm->OpenStream("assets/only-packed.ogg", stream), 1);
    EXPECT_FALSE(stream);
    qV_FilePtr handle;
    EXPECT_EQ(fm->OpenFile("assets/only-packed.ogg", handle), 1);

    // When a loose copy exists as well, the stream comes from the loose file, not from the
    // archive.
    ASSERT_EQ(fm->OpenStream("assets/both.ogg", stream), 0);
    std::vector<uint8_t> chunk;
    stream->ReadChunk(100, chunk);
    EXPECT_EQ(AsText(chunk), "loose");
}

TEST_P(ArchiveTest, MissingConfigInTheArchiveFailsTheStartUpCheck) {
    MakeArchive({{"assets/a.png", "x"}});
    // Exists on config.json serves as the start-up check, so an archive without that entry fails
    // it.
    EXPECT_FALSE(Mount()->Exists("assets/config.json"));
}

TEST_P(ArchiveTest, WrongPasswordReadsAsNotFound) {
    MakeArchive({{"assets/a.txt", std::string(500, 'a')}}, "notTheOne");
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(fm->ReadFile("assets/a.txt", bytes), 1);
    // Two lines: first the entry's own refusal, then the file manager's generic not-found.
    ASSERT_EQ(log.Lines().size(), 2u);
    // The cipher's one check byte lets 1 in 256 wrong passwords through to
    // the inflater or the checksum; either way the entry is refused.
    EXPECT_THAT(log.Lines()[0],
                testing::AnyOf(testing::StartsWith("Error: can't open archive entry assets/a.txt"),
                               testing::StartsWith("Error: archive entry assets/a.txt is damaged")));
    EXPECT_EQ(log.Lines()[1], "Error: file not found assets/a.txt.");
}

TEST_P(ArchiveTest, ChecksumMismatchReadsAsNotFound) {
    MakeArchive({{"assets/a.txt", "some text that is checked"}});
    // The low byte only: the high byte doubles as the cipher's check byte.
    const uint32_t crc = CentralField(ArchivePath(), "assets/a.txt", kCdCrc);
    // XOR with 0x5A changes only the low byte, so the stored checksum no longer matches the
    // decoded data.
    ASSERT_TRUE(PatchCentralField(ArchivePath(), "assets/a.txt", kCdCrc, crc ^ 0x5A));
    auto fm = Mount();
    LogCapture log;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(fm->ReadFile("assets/a.txt", bytes), 1);
    EXPECT_TRUE(log.Contains("Error: archive entry assets/a.txt is damaged"))
        << testing::PrintToString(log.Lines());
}

TEST_P(ArchiveTest, DeclaredSizesAreCheckedBeforeAnythingIsAllocated) {
    const struct {
        uint32_t size;
        const char* message;
    } cases[] = {
        {0xFFFFFFF0u, "declares 4294967280 bytes"}, // far beyond any deflate ratio
        {5u, "is damaged"},                         // smaller than the real content
        {0u, "is damaged"},
    };
    // Each case rebuilds a fresh archive and patches the declared uncompressed size. A huge value
    // is refused with a message naming the size, and sizes below the real 100 bytes are reported
    // as damage.
    for (const auto& c : cases) {
        MakeArchive({{"assets/a.txt", std::string(100, 'z')}});
        ASSERT_TRUE(PatchCentralField(ArchivePath(), "assets/a.txt", kCdSize, c.size));
        auto fm = Mount();
        LogCapture log;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(fm->ReadFile("assets/a.txt", bytes), 1) << c.size;
        EXPECT_TRUE(log.Contains(c.message)) << c.size << testing::PrintToString(log.Lines());
    }
}

TEST_P(ArchiveTest, UnsupportedMethodsAreRefused) {
    const struct {
        size_t field;
        uint32_t value;
        const char* message;
    } cases[] = {
        {kCdFlags, 0x41, "uses an unsupported encryption method"}, // "strong" encryption
        {kCdMethod, 97, "uses an unsupported compression method 97"},
    };
    for (const auto& c : cases) {
        MakeArchive({{"assets/a.txt", "abc"}});
        // Flags and method are two-byte fields, hence width 2. The flag value keeps the ordinary
        // encryption bit and adds the strong-encryption bit.
        ASSERT_TRUE(PatchCentralField(ArchivePath(), "assets/a.txt", c.field, c.value, 2));
        auto fm = Mount();
        LogCapture log;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(fm->ReadFile("assets/a.txt", bytes), 1);
        EXPECT_TRUE(log.Contains(c.message)) << testing::PrintToString(log.Lines());
    }
}

INSTANTIATE_TEST_SUITE_P(Makers, ArchiveTest,
                         testing::Values(Maker{&MakeArchiveWithPackTool}, Maker{&MakeArchiveWithZip}),
                         [](const testing::TestParamInfo<Maker>& info) {
                             // The test-name generator tells the two writers apart by comparing
                             // the function pointer.
                             return info.param == &MakeArchiveWithPackTool ? std::string("PackTool")
                                                                           : std::string("InfoZip");
                         });

TEST_F(FsTest, DamagedArchivesAreMountedEmptyAndLooseFilesStillServe) {
    WriteAsset("assets/loose.txt", "loose");
    fs::path archive = gameFolder / "assets/data.pck";
    ASSERT_TRUE(MakeArchiveWithPackTool(archive, {{"assets/a.txt", std::string(4000, 'q')}}));
    const std::string whole = ReadWholeFile(archive);
    // Four damaged forms: half the file, the file minus its last ten bytes, 300 filler bytes, and
    // a bare end-of-central-directory signature.
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 10),
                                       std::string(300, '\x50'), std::string("PK\x05\x06", 4)}) {
        // trunc replaces the whole archive on each round.
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << damaged;
        LogCapture log;
        auto fm = Mount();
        EXPECT_TRUE(log.Contains("Error: can't open archive assets/data.pck"))
            << testing::PrintToString(log.Lines());
        EXPECT_FALSE(fm->Exists("assets/a.txt"));
        std::vector<uint8_t> bytes;
        EXPECT_EQ(fm->ReadFile("assets/loose.txt", bytes), 0);
        // The entry is gone for both Exists and ReadFile, while the loose file still reads.
        EXPECT_EQ(fm->ReadFile("assets/a.txt", bytes), 1);
    }
}

TEST_F(FsTest, UnencryptedEntriesAreReadableToo) {
    fs::create_directories(gameFolder / "assets");
    // The empty password writes entries without encryption, and the mount reads them all the same.
    ASSERT_TRUE(MakeArchiveWithPackTool(gameFolder / "assets/data.pck", {{"assets/plain.txt", "plain"}}, ""));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Mount()->ReadFile("assets/plain.txt", bytes), 0);
    EXPECT_EQ(AsText(bytes), "plain");
}
