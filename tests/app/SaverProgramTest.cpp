// The real program, headless: start-up checks, instances and switches.

#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>

namespace {

std::string GameDir(const SaverSandbox& sandbox) {
    return "--game-dir '" + sandbox.GamePath() + "'";
}

TEST(SaverProgramTest, MissingConfigurationShowsTheCorruptedAssetsMessage) {
    const SaverSandbox sandbox;
    std::filesystem::remove(sandbox.GamePath() + "/assets/config.json");
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 5 --log-stderr");
    EXPECT_EQ(run.exitCode, 1) << "daemons and scripts must see the failure";
    EXPECT_NE(run.output.find(
                  "Loading Error\nGame assets is corrupted.\nPlease reinstall the game to fix the problem."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("RunEventLoop"), std::string::npos) << "the saver must not run";
}

TEST(SaverProgramTest, PreviewExitsAtOnceCreatingNothing) {
    const SaverSandbox sandbox;
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " /p --log-stderr");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.RuntimeFolder())) << "no instance lock";
}

TEST(SaverProgramTest, SecondStartRaisesTheFirstAndExits) {
    const SaverSandbox sandbox;
    BackgroundSaver first(sandbox, GameDir(sandbox) + " --headless --log-stderr");
    ASSERT_TRUE(first.WaitFor("RunEventLoop")) << first.Output();

    const SaverRun second = sandbox.Run(GameDir(sandbox) + " --headless --frames 5 --log-stderr");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("another instance is running"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("RunEventLoop"), std::string::npos) << second.output;

    EXPECT_TRUE(first.WaitFor("a second start asked for the window")) << first.Output();
    EXPECT_EQ(first.Stop(SIGTERM), 0);

    // Once the first has gone, the next start runs.
    const SaverRun third = sandbox.Run(GameDir(sandbox) + " --headless --frames 3 --log-stderr");
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_NE(third.output.find("RunEventLoop"), std::string::npos) << third.output;
}

std::vector<std::string> LockFiles(const SaverSandbox& sandbox) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.RuntimeFolder()))
        files.push_back(entry.path().filename().string());
    return files;
}

TEST(SaverProgramTest, LockFilesGoAtExitAndAStaleOneDoesNotMatter) {
    const SaverSandbox sandbox;
    const std::string arguments = GameDir(sandbox) + " --headless --log-stderr";
    {
        BackgroundSaver saver(sandbox, arguments);
        ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
        EXPECT_FALSE(LockFiles(sandbox).empty());
        EXPECT_EQ(saver.Stop(SIGTERM), 0);
        EXPECT_TRUE(LockFiles(sandbox).empty()) << LockFiles(sandbox)[0];
    }
    {
        // A killed saver leaves its file behind...
        BackgroundSaver killed(sandbox, arguments);
        ASSERT_TRUE(killed.WaitFor("RunEventLoop")) << killed.Output();
        killed.Stop(SIGKILL);
        ASSERT_FALSE(LockFiles(sandbox).empty());
    }
    // ...which the next start takes over, and removes at its end.
    BackgroundSaver next(sandbox, arguments);
    ASSERT_TRUE(next.WaitFor("RunEventLoop")) << next.Output();
    EXPECT_EQ(next.Output().find("another instance"), std::string::npos) << next.Output();
    EXPECT_EQ(next.Stop(SIGTERM), 0);
    EXPECT_TRUE(LockFiles(sandbox).empty());
}

TEST(SaverProgramTest, FrameRateOptionPacesTheLoop) {
    const SaverSandbox sandbox;
    // Six frames at five per second cannot take less than five intervals;
    // at the default rate they would take a tenth of a second.
    const auto start = std::chrono::steady_clock::now();
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --fps 5 --frames 6 --log-stderr");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(", 5 frames per second"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("6 frames run"), std::string::npos) << run.output;
    EXPECT_GE(seconds, 1.0);
}

TEST(SaverProgramTest, HeadlessRunLaysOutForTheGivenSize) {
    const SaverSandbox sandbox;
    const SaverRun run =
        sandbox.Run(GameDir(sandbox) + " --headless --frames 3 --fixed-dt 0.1 --size 2560x1080 --log-stderr");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(
        run.output.find("GetApplicationInfo: Display mode:  2560x  1080, fullscreen =  0, widescreen = 1"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("posx =  560.000000"), std::string::npos) << run.output;
}

TEST(SaverProgramTest, UnknownOptionsAndBadGameFoldersFail) {
    const SaverSandbox sandbox;
    const SaverRun unknown = sandbox.Run("--frobnicate");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("unknown option '--frobnicate'"), std::string::npos) << unknown.output;
    const SaverRun missing = sandbox.Run("--game-dir /no/such/folder --headless");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot enter the game folder"), std::string::npos) << missing.output;
}

TEST(SaverProgramTest, MissingHostWindowIsAClearError) {
    const SaverSandbox sandbox;
    // No X display at all in the test environment, or a display without
    // such a window: either way the saver says so and fails.
    for (const std::string& how : {std::string("--window-id 0x7ffffff1"), std::string("--root")}) {
        const SaverRun run =
            sandbox.Run(GameDir(sandbox) + " --headless --frames 2 " + how, "XSCREENSAVER_WINDOW=0x7ffffff1");
        EXPECT_EQ(run.exitCode, 1) << how;
        EXPECT_NE(run.output.find("cannot draw into the window 0x7ffffff1"), std::string::npos) << run.output;
    }
}

} // namespace

TEST(SaverProgramTest, ProfilePrintsEveryPhaseForTheFramesRun) {
    const SaverSandbox sandbox;
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 5 --profile");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("frame profile: 5 frames"), std::string::npos) << run.output;
    for (const char* phase :
         {"scripts", "scene process", "draw (batching)", "present (driver)", "wait", "frames/s"})
        EXPECT_NE(run.output.find(phase), std::string::npos) << phase << "\n" << run.output;
}

// The census at exit counts what moves: objects running property
// animations, hidden ones apart, and a legacy system's live particles.
TEST(SaverProgramTest, ProfileCountsWhatMovesInTheScene) {
    const SaverSandbox sandbox;
    sandbox.Game().Write(
        "assets/scr/mod_scr.xml",
        "<module name=\"scr\"><objs><obj name=\"m\"><obj name=\"scr_root\"/></obj></objs></module>");
    sandbox.Game().Write("assets/sparks.xml", R"(<ps type="xal">
  <emit delay_init="0" delay="6000" born_count="5" lifetime="600" autooff="0" alpha="1" res=""/>
</ps>)");
    sandbox.Game().Write("assets/scr/mod_scr.lua", R"(-- name=scr
function public.Start()
    qv.obj.Create("a", "spr")
    qv.obj.Attach("a", "scr_root")
    qv.obj.Animate("a", "pos_x", 1, 0, "", { 0, 0, 0, 1, 0, 100 })
    qv.obj.Animate("a", "ang", 1, 0, "", { 0, 0, 0, 1, 0, 3 })
    qv.obj.Create("hidden", "spr")
    qv.obj.Set("hidden", { visible = false })
    qv.obj.Attach("hidden", "scr_root")
    qv.obj.Animate("hidden", "alp", 1, 0, "", { 0, 0, 0, 1, 0, 1 })
    qv.obj.Create("sparks", "partsys")
    qv.obj.Set("sparks", { res = "assets/sparks" })
    qv.obj.Attach("sparks", "scr_root")
end
)");
    const SaverRun run = sandbox.Run(
        GameDir(sandbox) + " --headless --frames 8 --fixed-dt 0.1 --unpaced --profile --log-stderr");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::smatch m;
    const std::string& out = run.output;
    ASSERT_TRUE(std::regex_search(out, m,
                                  std::regex("scene: (\\d+) objects, (\\d+) shown, 2 animated \\(3 property "
                                             "animations\\), 0 playing, 1 particle systems, 5 particles")))
        << out;
    EXPECT_EQ(std::stoi(m[2].str()), std::stoi(m[1].str()) - 1) << "all but the hidden sprite are shown";
    // Nothing here has a picture: the first frame differs from the cleared
    // window, the others repeat it.
    EXPECT_NE(out.find("drawn: 0 pictures, 0 triangles in the last frame"), std::string::npos) << out;
    EXPECT_NE(out.find("frames: 1 of the last 8 changed the picture"), std::string::npos) << out;
    EXPECT_NE(out.find("% of one core over"), std::string::npos) << out;
}
