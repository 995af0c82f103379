// The real program, headless: start-up checks, instances and switches.

#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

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
