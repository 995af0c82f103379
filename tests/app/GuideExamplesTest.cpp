// The authoring guide cannot rot: every example of docs/authoring.md is a
// game folder under docs/examples that runs headless with the real program
// and draws like its reference picture, the guide's code is copied from
// those files, and a packed example shows what its archive holds.

#include "support/PngRead.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// As for the demo: a missing sprite, text or spark exceeds it, rounding
// differences between GL drivers stay below.
constexpr double kTileTolerance = 2.0;
// English texts whatever the machine's language.
constexpr const char* kEnglish = "LANG=C LC_ALL=C LC_MESSAGES=C";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path StagedExample(const std::string& name) {
    return fs::path(QV_BINARY_DIR) / "docs/examples" / name;
}

// Runs a game folder for 150 frames of 1/60 s and compares the picture with
// tests/app/reference/guide_<reference>.png; returns the program's output.
std::string ExpectDrawsLikeReference(const SaverSandbox& sandbox, const fs::path& game,
                                     const std::string& reference) {
    const std::string shot = sandbox.GamePath() + "/" + reference + ".png";
    const SaverRun run =
        sandbox.Run("--game-dir '" + game.string() +
                        "' --headless --seed 1 --size 512x384 --frames 150 --fixed-dt 0.0166667 "
                        "--screenshot '" +
                        shot + "' --log-stderr",
                    kEnglish);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    RgbaPicture picture, expected;
    EXPECT_TRUE(ReadPngFile(shot, picture)) << run.output;
    EXPECT_TRUE(ReadPngFile(QV_SOURCE_DIR "/tests/app/reference/guide_" + reference + ".png", expected));
    if (picture.width != expected.width || picture.height != expected.height) {
        ADD_FAILURE() << "picture " << picture.width << "x" << picture.height << ", reference "
                      << expected.width << "x" << expected.height;
        return run.output;
    }
    const TileDifference difference = WorstTileDifference(picture, expected);
    EXPECT_LT(difference.worst, kTileTolerance)
        << reference << ": mean difference per channel in the tile at " << difference.x << ", "
        << difference.y;
    return run.output;
}

} // namespace

TEST(GuideExamplesTest, EveryExampleRunsCleanlyAndDrawsLikeItsReference) {
    for (const char* name : {"first-scene", "effects"}) {
        SCOPED_TRACE(name);
        const SaverSandbox sandbox;
        const std::string output = ExpectDrawsLikeReference(sandbox, StagedExample(name), name);
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
    }
}

// The developer mode has nothing to say about the examples: no misspelt
// property, kind, object, string id or callback, no invisible particles.
TEST(GuideExamplesTest, DeveloperModeFindsNothingToWarnAbout) {
    for (const char* name : {"first-scene", "effects"}) {
        SCOPED_TRACE(name);
        const SaverSandbox sandbox;
        fs::copy(StagedExample(name), sandbox.Game().Path() / name, fs::copy_options::recursive);
        const fs::path game = sandbox.Game().Path() / name;
        const SaverRun run = sandbox.Run(
            "--dev '" + game.string() + "' --headless --frames 90 --fixed-dt 0.0166667", kEnglish);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(fs::exists(game / "quovix-dev.log")) << run.output;
        EXPECT_EQ(ReadText(game / "quovix-dev.log"), "");
    }
}

// After "qvtool pack", data.pck wins over the loose files: an edit of a
// loose string file changes nothing on screen, and --dev says why.
TEST(GuideExamplesTest, PackedExampleShowsWhatItsArchiveHolds) {
    const SaverSandbox sandbox;
    const fs::path game = sandbox.Game().Path() / "first-scene";
    fs::copy(StagedExample("first-scene"), game, fs::copy_options::recursive);
    const SaverRun pack =
        RunCommand(std::string(QV_BINARY_DIR) + "/tools/qvtool/qvtool pack '" + (game / "assets").string() +
                   "' '" + (game / "assets/data.pck").string() + "' 2>&1");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    sandbox.Game().Write("first-scene/assets/strings/strings.xml",
                         "<strings><table name=\"scene\"><row><id>title</id><text>Edited</text></row>"
                         "</table></strings>");
    ExpectDrawsLikeReference(sandbox, game, "first-scene");
    const SaverRun dev =
        sandbox.Run("--dev '" + game.string() + "' --headless --frames 10 --fixed-dt 0.0166667", kEnglish);
    EXPECT_NE(ReadText(game / "quovix-dev.log")
                  .find("assets/strings/strings.xml is also in assets/data.pck, which wins"),
              std::string::npos)
        << dev.output;
}

// Every code block of the guide but the shell commands is text of an
// example file, so the guide shows what the tests run.
TEST(GuideExamplesTest, CodeInTheGuideIsCopiedFromTheExamples) {
    const std::string guide = ReadText(QV_SOURCE_DIR "/docs/authoring.md");
    ASSERT_FALSE(guide.empty());
    std::vector<std::string> examples;
    for (const auto& entry : fs::recursive_directory_iterator(QV_SOURCE_DIR "/docs/examples"))
        if (entry.is_regular_file()) examples.push_back(ReadText(entry.path()));
    const std::regex block("```(lua|xml|json)\\n([\\s\\S]*?)```");
    int blocks = 0;
    for (std::sregex_iterator it(guide.begin(), guide.end(), block), end; it != end; ++it) {
        ++blocks;
        const std::string code = (*it)[2];
        bool found = false;
        for (const std::string& file : examples)
            found = found || file.find(code) != std::string::npos;
        EXPECT_TRUE(found) << "not in any file of docs/examples:\n" << code;
    }
    EXPECT_GE(blocks, 8);
}
