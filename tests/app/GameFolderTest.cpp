/*
 * Checks the helpers that turn a user's path into a game folder, plus the FPS overlay's text and
 * glyph cells. Tilde expansion is given the home folder explicitly, so no test depends on the real
 * environment. Each folder test builds its own temporary tree, so no state is shared between
 * tests.
 */
#include "app/qG_FpsOverlay.h"
#include "app/qG_GameFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A tilde is expanded only when it is the whole path or is followed by a slash. A home ending in a
// slash gives no double slash, and an empty home leaves the path untouched.
TEST(GameFolderTest, LeadingTildeIsTheHomeFolder) {
    const struct {
        const char* path;
        const char* home;
        const char* expanded;
    } cases[] = {
        {"~", "/home/ann", "/home/ann"},
        {"~/games/sky", "/home/ann", "/home/ann/games/sky"},
        {"~/games", "/home/ann/", "/home/ann/games"},
        {"~bob/games", "/home/ann", "~bob/games"}, // another user's: left alone
        {"/srv/~/games", "/home/ann", "/srv/~/games"},
        {"games/~", "/home/ann", "games/~"},
        {"~/games", "", "~/games"}, // no home known
        {"", "/home/ann", ""},
    };
    // Streaming the input path names the failing row, since every row runs in one test.
    for (const auto& c : cases)
        EXPECT_EQ(qG_ExpandHome(c.path, c.home), c.expanded) << c.path;
}

// The game's folder, its assets folder and its archive name one game; the
// default is the program's folder.
TEST(GameFolderTest, EveryNameOfAGameGivesTheFolderHoldingItsAssets) {
    const TempFolder root;
    root.Write("sky/assets/config.json", "{}");
    root.Write("packed/assets/data.pck", "PK");
    root.Write("loose/notes.txt", "x");
    // Base is also passed as the home folder, so "~/sky" resolves inside the temporary tree, while
    // "/opt/quovix" is the folder used when nothing is given.
    const std::string base = root.Path().string();
    const struct {
        std::string given, folder;
    } cases[] = {
        {base + "/sky", base + "/sky"},
        {base + "/sky/", base + "/sky"},
        {base + "/sky/assets", base + "/sky"},
        {base + "/sky/assets/", base + "/sky"},
        {base + "/packed/assets/data.pck", base + "/packed"},
        {base + "/packed/assets", base + "/packed"},
        {"~/sky", base + "/sky"},
        {"", "/opt/quovix"},
    };
    for (const auto& c : cases) {
        const qG_GameFolderChoice choice = qG_ChooseGameFolder(c.given, "/opt/quovix", base);
        EXPECT_EQ(choice.problem, "") << c.given;
        // Both sides are lexically normalised, so a trailing slash or a "." segment in the result
        // is not a mismatch.
        EXPECT_EQ(fs::path(choice.folder).lexically_normal(), fs::path(c.folder).lexically_normal())
            << c.given;
    }
    // A folder with no assets, a plain file, a missing path and the root above the games are all
    // refused: the folder comes back empty and the problem quotes the path as given.
    for (const std::string& bad :
         std::vector<std::string>{base + "/loose", base + "/loose/notes.txt", base + "/nothing", base}) {
        const qG_GameFolderChoice choice = qG_ChooseGameFolder(bad, "/opt/quovix", base);
        EXPECT_EQ(choice.folder, "") << bad;
        EXPECT_NE(choice.problem.find("no game at '" + bad + "'"), std::string::npos) << choice.problem;
    }
    // With nothing given and no program folder, there is no default left to fall back on.
    EXPECT_NE(qG_ChooseGameFolder("", "", base).problem, "") << "no program folder known";
}

TEST(GameFolderTest, ContentNeedsTheConfigurationLooseOrPacked) {
    const TempFolder root;
    root.Write("sky/assets/config.json", "{}");
    root.Write("empty/assets/readme.txt", "x");
    EXPECT_TRUE(qG_GameContentIn((root.Path() / "sky").string()));
    // An assets folder without config.json is not a game.
    EXPECT_FALSE(qG_GameContentIn((root.Path() / "empty").string()));
    EXPECT_FALSE(qG_GameContentIn((root.Path() / "nothing").string()));
    // The built demo counts as content even though its configuration is only inside the archive.
    EXPECT_TRUE(qG_GameContentIn(QV_BINARY_DIR "/app")) << "the demo, inside its data.pck";
}

TEST(FpsOverlayTest, TextAndItsCells) {
    // One decimal is kept, so 59.94 gives "59.9", and a negative rate is shown as 0.0.
    EXPECT_EQ(qG_FpsText(59.94f), "FPS: 59.9");
    EXPECT_EQ(qG_FpsText(0.0f), "FPS: 0.0");
    EXPECT_EQ(qG_FpsText(-3.0f), "FPS: 0.0");
    int cells = 0, lowest = 0, rightmost = 0;
    // The callback gets each lit cell with its x and y inside the text; the return value is the
    // text's width in cells.
    const int width = qG_ForEachFpsCell("1.", [&](qG_FpsCell cell) {
        ++cells;
        lowest = std::max(lowest, cell.y);
        rightmost = std::max(rightmost, cell.x);
    });
    // "1": eight cells of its 3 x 5 glyph; ".": one, in the bottom row of the
    // next glyph, four cells on.
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(lowest, qG_FpsOverlay::kGlyphHeight - 1);
    EXPECT_EQ(rightmost, 4 + 1);
    // Each glyph advances its width plus one gap, and the gap after the last glyph is dropped.
    EXPECT_EQ(width, 2 * (qG_FpsOverlay::kGlyphWidth + 1) - 1);
    // A character with no glyph draws nothing but still takes a glyph's width.
    EXPECT_EQ(qG_ForEachFpsCell("~", [&](qG_FpsCell) { ADD_FAILURE() << "no glyph, no cells"; }),
              qG_FpsOverlay::kGlyphWidth);
    EXPECT_EQ(qG_ForEachFpsCell("", [](qG_FpsCell) {}), 0);
}

} // namespace
