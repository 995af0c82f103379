#include "fs/FsTestFolder.h"
#include "support/SaverProgram.h"
#include "text/TextTestSupport.h"
#include "tools/qvtool/qvtool_compile.h"
#include "tools/qvtool/qvtool_pack.h"

#include <cstdio>
#include <gmock/gmock.h>

namespace fs = std::filesystem;

namespace {
// Runs the qvtool program; returns its exit status and standard output.
int RunQvtool(const std::string& args, std::string& output) {
    const SaverRun run =
        RunCommand(std::string(QV_BINARY_DIR) + "/tools/qvtool/qvtool " + args + " 2>/dev/null");
    output = run.output;
    return run.exitCode;
}
} // namespace

TEST_F(FsTest, PackedFolderIsReadByTheEngineUnderLowerCaseNames) {
    const fs::path source = temp.Path() / "src";
    temp.Write("src/assets/Config.JSON", "{\"a\":1}");
    temp.Write("src/assets/Images/Logo.png", std::string(10000, 'L'));
    temp.Write("src/assets/data.pck", "an older archive");
    std::string error;
    std::vector<std::string> names;
    fs::create_directories(gameFolder / "assets");
    ASSERT_TRUE(qvtool::PackFolder(source / "assets", gameFolder / "assets/data.pck", error, &names))
        << error;
    EXPECT_THAT(names, testing::ElementsAre("assets/config.json", "assets/images/logo.png"));

    std::vector<qvtool::ListedEntry> listed;
    ASSERT_TRUE(qvtool::ListArchive(gameFolder / "assets/data.pck", listed, error)) << error;
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& e : listed)
        EXPECT_TRUE(e.encrypted) << e.name;
    EXPECT_EQ(listed[1].size, 10000u);
    EXPECT_LT(listed[1].compressedSize, 1000u) << "entries are deflated";

    auto fm = Mount();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(fm->ReadFile("assets/Images/Logo.png", bytes), 0);
    EXPECT_EQ(bytes.size(), 10000u);
    EXPECT_TRUE(fm->Exists("assets/config.json"));
}

TEST_F(FsTest, PackRefusesNamesDifferingOnlyInCase) {
    temp.Write("src/assets/Sub/a.png", "1");
    temp.Write("src/assets/sub/A.png", "2");
    std::string error;
    EXPECT_FALSE(qvtool::PackFolder(temp.Path() / "src/assets", temp.Path() / "out.pck", error));
    EXPECT_THAT(error, testing::HasSubstr("differ only in case"));
    EXPECT_FALSE(fs::exists(temp.Path() / "out.pck"));
}

TEST_F(FsTest, QvtoolCommandLine) {
    temp.Write("assets/config.json", "{}");
    const std::string out = (temp.Path() / "data.pck").string();
    std::string output;
    EXPECT_EQ(RunQvtool("--help", output), 0);
    EXPECT_THAT(output, testing::HasSubstr("qvtool pack <folder> <out.pck>"));
    EXPECT_EQ(RunQvtool("pack " + (temp.Path() / "assets").string() + " " + out, output), 0);
    EXPECT_EQ(RunQvtool("list " + out, output), 0);
    EXPECT_THAT(output, testing::MatchesRegex(" +2 +[0-9]+ E assets/config.json\n"));
    EXPECT_EQ(RunQvtool("list " + (temp.Path() / "missing.pck").string(), output), 1);
    EXPECT_EQ(RunQvtool("frobnicate", output), 2);
}

// Frame and flash-style animations are shipped as XML: compiling them is
// refused with the reason, as are documents that are no resource at all.
TEST(QvtoolCompile, KindsWithoutABinaryFormAreRefusedWithTheReason) {
    struct Case {
        const char* xml;
        const char* reason;
    };
    const Case cases[] = {
        {R"(<animation type="frame" frame_texture="a"/>)", "frame animations have no binary form"},
        {R"(<animation version="1" fps="25"/>)", "flash-style animations have no binary form"},
        {R"(<module/>)", "no binary form is known for 'module'"},
        {R"(<animation type="frame")", "not an XML document"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(qvtool::CompileXml(c.xml, out, error)) << c.xml;
        EXPECT_THAT(error, testing::HasSubstr(c.reason));
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(FsTest, QvtoolCompileReportsRefusalsAndMissingFiles) {
    temp.Write("anim.xml", R"(<animation type="frame"/>)");
    std::string output;
    EXPECT_EQ(RunQvtool("compile " + (temp.Path() / "anim.xml").string() + " " +
                            (temp.Path() / "anim.anm").string(),
                        output),
              1);
    EXPECT_FALSE(fs::exists(temp.Path() / "anim.anm"));
    EXPECT_EQ(RunQvtool("compile " + (temp.Path() / "none.xml").string() + " x", output), 1);
}

TEST_F(FsTest, QvtoolFontEnciphersAndDeciphersBack) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string qvfnt = (temp.Path() / "sans_b.qvfnt").string();
    const std::string back = (temp.Path() / "back.ttf").string();
    std::string output;
    ASSERT_EQ(RunQvtool("font " + ttf + " " + qvfnt, output), 0);
    ASSERT_EQ(RunQvtool("font -d " + qvfnt + " " + back, output), 0);
    const auto original = ReadFileBytes(ttf), enciphered = ReadFileBytes(qvfnt),
               roundTrip = ReadFileBytes(back);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(roundTrip, original);
    EXPECT_NE(enciphered, original);
    EXPECT_EQ(enciphered.size(), original.size() + (original.size() - 1) / 35);
    EXPECT_EQ(RunQvtool("font " + (temp.Path() / "missing.ttf").string() + " " + qvfnt, output), 1);
}
