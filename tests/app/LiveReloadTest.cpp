// Developer mode's live reload: an edited script or string file starts the
// running game again, and the change is on screen within two seconds.

#include "app/qG_LiveReload.h"
#include "support/PngRead.h"
#include "support/SaverProgram.h"
#include "support/TestImages.h"
#include "tools/qvtool/qvtool_new.h"
#include "tools/qvtool/qvtool_pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The edit must show within this long; sanitizer builds run several times
// slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kReloadLimitMs = 8000;
#else
constexpr int kReloadLimitMs = 2000;
#endif

// A white box whose colour the script sets, and the greeting in large
// letters at the top.
const char* const kModuleXml = R"xml(<module name="scr"><objs><obj name="scr_module"><obj name="scr_root">
<spr name="scr_box" res="assets/gfx/box" pos_x="512" pos_y="500" scale_x="8" scale_y="8"/>
<text name="scr_text" res="assets/fonts/sans" text="greeting" fontsize="80" pos_x="512" pos_y="150"/>
</obj></obj></objs></module>
)xml";

// The script of one version: the box's colour, a line in the log, and
// after `quitAfter` seconds (0: never) the end of the program.
std::string Script(const std::string& version, const std::string& colour, double quitAfter) {
    std::string code = "-- name=scr\nfunction public.Start()\n  qv.obj.Set(\"scr_box\", {" + colour +
                       "})\n  qv.dbg.Trace(\"version " + version + " started\")\n";
    if (quitAfter > 0)
        code += "  qv.obj.Create(\"scr_quit\", \"timer\")\n  qv.obj.Attach(\"scr_quit\", \"scr_root\")\n"
                "  qv.obj.Set(\"scr_quit\", {time = " +
                std::to_string(quitAfter) + ", playing = true, endtrig = \"scr.Quit()\"})\n";
    return code + "end\nfunction public.Quit() qv.dbg.Quit() end\n";
}

std::string Strings(const std::string& greeting) {
    return "<strings><table><row><id>greeting</id><text>" + greeting + "</text></row></table></strings>\n";
}

class LiveReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        game = sandbox.Game().Path() / "game";
        ASSERT_TRUE(qvtool::NewGame(game.string(), qvtool::kDefaultNewFont, error)) << error;
        Write("assets/scr/mod_scr.xml", kModuleXml);
        Write("assets/strings/strings.xml", Strings("."));
        fs::remove(game / "assets/strings/strings_fr.xml");
        const std::vector<uint8_t> box = TestImages::PngFromBgra(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
        Write("assets/gfx/box.png", std::string(box.begin(), box.end()));
    }
    // Whole files at once, as editors save them: written beside the game,
    // then moved into place, so the watch never sees half a file.
    void Write(const std::string& name, const std::string& content) {
        const fs::path written = sandbox.Game().Write("next", content);
        fs::create_directories((game / name).parent_path());
        fs::rename(written, game / name);
    }
    std::string Arguments(const std::string& mode) const {
        return mode + " '" + game.string() + "' --headless --size 512x384 --screenshot '" + shot +
               "' --log-stderr";
    }

    SaverSandbox sandbox;
    fs::path game;
    std::string shot = (sandbox.Game().Path() / "shot.png").string();
};

// Lit pixels in the top third (the greeting) and the colour at the box.
struct Seen {
    int lit = 0;
    int red = 0, green = 0;
};

Seen Look(const std::string& shot) {
    RgbaPicture picture;
    Seen seen;
    if (!ReadPngFile(shot, picture)) return seen;
    for (int y = 0; y < picture.height / 3; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + 1] > 128) ++seen.lit;
    const size_t box =
        (static_cast<size_t>(picture.height) * 500 / 768 * picture.width + picture.width / 2) * 4;
    seen.red = picture.rgba[box];
    seen.green = picture.rgba[box + 1];
    return seen;
}

TEST_F(LiveReloadTest, EditedScriptAndStringsShowWithinTwoSeconds) {
    Write("assets/scr/mod_scr.lua", Script("1", "color_r = 1, color_g = 0, color_b = 0", 0));
    BackgroundSaver saver(sandbox, Arguments("--dev"));
    ASSERT_TRUE(saver.WaitFor("version 1 started")) << saver.Output();

    // The second version: another greeting, a green box, and an end soon
    // after it starts, so the last frame is on file.
    const auto edited = std::chrono::steady_clock::now();
    Write("assets/strings/strings.xml", Strings("Reloaded!"));
    Write("assets/scr/mod_scr.lua", Script("2", "color_r = 0, color_g = 1, color_b = 0", 0.3));
    ASSERT_TRUE(saver.WaitFor("version 2 started", 20000)) << saver.Output();
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(shown - edited).count(), kReloadLimitMs);
    EXPECT_EQ(saver.Wait(20000), 0) << saver.Output();
    EXPECT_NE(saver.Output().find("reloading: assets/s"), std::string::npos) << saver.Output();
    EXPECT_EQ(saver.Output().find("Error"), std::string::npos) << saver.Output();

    const Seen seen = Look(shot);
    EXPECT_GT(seen.green, 200) << "the new script's green box";
    EXPECT_LT(seen.red, 50);
    EXPECT_GT(seen.lit, 500) << "the new greeting's letters";
}

// A game packed while it runs is read from the new archive at once, which
// then shadows the loose files (the old one's handle is not used again).
TEST_F(LiveReloadTest, PackingWhileRunningReadsTheNewArchive) {
    Write("assets/scr/mod_scr.lua", Script("1", "color_r = 1, color_g = 0, color_b = 0", 0));
    BackgroundSaver saver(sandbox, Arguments("--dev"));
    ASSERT_TRUE(saver.WaitFor("version 1 started")) << saver.Output();
    std::string error;
    const fs::path packed = sandbox.Game().Path() / "data.pck";
    ASSERT_TRUE(qvtool::PackFolder(game / "assets", packed, error)) << error;
    fs::rename(packed, game / "assets/data.pck");
    EXPECT_TRUE(
        saver.WaitFor("Warning: assets/scr/mod_scr.lua is also in assets/data.pck, which wins", 20000))
        << saver.Output();
    EXPECT_NE(saver.Output().find("reloading: assets/data.pck changed"), std::string::npos) << saver.Output();
    EXPECT_TRUE(saver.WaitUntil([](const std::string& output) {
        return output.rfind("version 1 started") != output.find("version 1 started");
    })) << "started again from the archive\n"
        << saver.Output();
}

// The saver never reloads: nobody edits a screen saver's files.
TEST_F(LiveReloadTest, TheSaverDoesNotReload) {
    Write("assets/scr/mod_scr.lua", Script("1", "color_r = 1, color_g = 0, color_b = 0", 2.0));
    BackgroundSaver saver(sandbox, Arguments("--windowed"));
    ASSERT_TRUE(saver.WaitFor("version 1 started")) << saver.Output();
    Write("assets/scr/mod_scr.lua", Script("2", "color_r = 0, color_g = 1, color_b = 0", 0.1));
    EXPECT_EQ(saver.Wait(20000), 0) << saver.Output();
    EXPECT_EQ(saver.Output().find("reloading"), std::string::npos) << saver.Output();
    EXPECT_GT(Look(shot).red, 200);
}

// What the watch calls a change: a new size, a new time, a new or a
// removed file; nothing when nothing changed.
TEST(FolderWatchTest, NamesTheFileThatChanged) {
    const TempFolder temp;
    temp.Write("assets/a.txt", "one");
    temp.Write("assets/sub/b.txt", "two");
    qG_FolderWatch watch((temp.Path() / "assets").string());
    EXPECT_EQ(watch.Changed(), "");
    temp.Write("assets/a.txt", "three");
    EXPECT_EQ(watch.Changed(), "assets/a.txt");
    EXPECT_EQ(watch.Changed(), "");
    fs::last_write_time(temp.Path() / "assets/sub/b.txt",
                        fs::last_write_time(temp.Path() / "assets/sub/b.txt") + std::chrono::seconds(1));
    EXPECT_EQ(watch.Changed(), "assets/sub/b.txt");
    temp.Write("assets/c.txt", "new");
    EXPECT_EQ(watch.Changed(), "assets/c.txt");
    fs::remove(temp.Path() / "assets/a.txt");
    EXPECT_EQ(watch.Changed(), "assets/a.txt");
    EXPECT_EQ(watch.Changed(), "");
}

} // namespace
