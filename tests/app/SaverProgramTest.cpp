// The real program, headless: start-up checks, instances and switches.

#include "support/SaverProgram.h"
#include "support/PngRead.h"
#include "support/WaveCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

std::string GameDir(const SaverSandbox& sandbox) {
    return "--game-dir '" + sandbox.GamePath() + "'";
}

// Headless nobody could click a message box: its text is one line, on
// stderr whether or not the log goes there.
TEST(SaverProgramTest, MissingConfigurationShowsTheCorruptedAssetsMessage) {
    const SaverSandbox sandbox;
    std::filesystem::remove(sandbox.GamePath() + "/assets/config.json");
    for (const char* log : {" --log-stderr", ""}) {
        const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 5" + log);
        EXPECT_EQ(run.exitCode, 1) << "daemons and scripts must see the failure";
        const std::string line =
            "Loading Error: Game assets is corrupted. Please reinstall the game to fix the problem.\n";
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(line), run.output.rfind(line)) << "once\n" << run.output;
        EXPECT_EQ(run.output.find("RunEventLoop"), std::string::npos) << "the saver must not run";
    }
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

    // A daemon's restart: a normal end, and one line saying so, log or not.
    const SaverRun second = sandbox.Run(GameDir(sandbox) + " --headless");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("another instance is running"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("RunEventLoop"), std::string::npos) << second.output;
    // A caller waiting for frames or a picture learns they will not come.
    const std::string shot = sandbox.GamePath() + "/refused.png";
    const std::vector<std::string> waiting = {" --frames 5", " --screenshot '" + shot + "'",
                                              " --frames 5 --log-stderr"};
    for (const std::string& waits : waiting) {
        const SaverRun refused = sandbox.Run(GameDir(sandbox) + " --headless" + waits);
        EXPECT_EQ(refused.exitCode, 4) << waits << "\n" << refused.output;
        const std::string line = "another instance is running";
        EXPECT_NE(refused.output.find(line), std::string::npos) << refused.output;
        EXPECT_EQ(refused.output.find(line), refused.output.rfind(line)) << "once\n" << refused.output;
    }
    EXPECT_FALSE(std::filesystem::exists(shot));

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
    EXPECT_EQ(std::count(unknown.output.begin(), unknown.output.end(), '\n'), 1) << unknown.output;
    const SaverRun missing = sandbox.Run("--game-dir /no/such/folder --headless");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("no game at '/no/such/folder'"), std::string::npos) << missing.output;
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

namespace {

namespace fs = std::filesystem;

// Without --headless the saver needs a display: with none it says which it
// tried and fails at once, instead of running unseen on the offscreen
// driver, holding the instance lock the real saver needs.
TEST(SaverProgramTest, WithoutADisplayTheSaverFailsNamingIt) {
    const SaverSandbox sandbox;
    // A display number no server holds.
    int unused = 950;
    while (access(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), F_OK) == 0)
        ++unused;
    const std::string noServer = ":" + std::to_string(unused);
    const struct {
        std::string environment, arguments, said;
    } cases[] = {
        {"DISPLAY= WAYLAND_DISPLAY=", "", "DISPLAY is not set"},
        {"DISPLAY= WAYLAND_DISPLAY=", "--root", "DISPLAY is not set"},
        {"DISPLAY=" + noServer + " WAYLAND_DISPLAY=", "/s", "cannot open the X display '" + noServer + "'"},
        {"DISPLAY= WAYLAND_DISPLAY=wayland-77", "",
         "DISPLAY is not set and cannot reach the Wayland display 'wayland-77'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment + " " + c.arguments);
        const SaverRun run =
            sandbox.Run(GameDir(sandbox) + " " + c.arguments, "SDL_VIDEODRIVER= " + c.environment, 20000);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("quovix-saver: no display to draw on: " + c.said), std::string::npos)
            << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "one line\n" << run.output;
        EXPECT_TRUE(fs::is_empty(sandbox.RuntimeFolder())) << "no instance lock taken";
    }
}

// A game as users name it: its folder (under "~/"), its assets folder, or
// the data.pck a file chooser picks. A name that fits none is refused
// with the path tried.
TEST(SaverProgramTest, GameFolderByItsAssetsItsArchiveOrUnderHome) {
    const SaverSandbox sandbox;
    const TempFolder home;
    const fs::path assets = home.Path() / "games/sky/assets";
    fs::create_directories(assets);
    fs::copy_file(QV_BINARY_DIR "/app/assets/data.pck", assets / "data.pck");
    const std::string env = "HOME='" + home.Path().string() + "'";
    for (const std::string& given :
         std::vector<std::string>{"~/games/sky", "~/games/sky/", "~/games/sky/assets",
                                  "~/games/sky/assets/data.pck", (assets / "data.pck").string()}) {
        const SaverRun run =
            sandbox.Run("--game-dir '" + given + "' --headless --frames 3 --log-stderr", env);
        EXPECT_EQ(run.exitCode, 0) << given << "\n" << run.output;
        EXPECT_NE(run.output.find("[scr] evening sky started"), std::string::npos) << given << "\n"
                                                                                   << run.output;
    }
    const struct {
        std::string given, said;
    } bad[] = {
        {"~/nowhere",
         "no game at '~/nowhere' (" + home.Path().string() + "/nowhere): no such folder or file"},
        {"~/games", "no game at '~/games' (" + home.Path().string() + "/games): it holds no assets folder"},
        {(assets.parent_path() / "notes.txt").string(), "a file other than a data.pck"},
    };
    std::ofstream(assets.parent_path() / "notes.txt") << "not a game\n";
    for (const auto& b : bad) {
        const SaverRun run = sandbox.Run("--game-dir '" + b.given + "' --headless --frames 3", env);
        EXPECT_EQ(run.exitCode, 1) << b.given << "\n" << run.output;
        EXPECT_NE(run.output.find(b.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("choose the folder that holds the game's assets folder"),
                  std::string::npos);
    }
}

// A game that shows what the shared random generator gives.
void WriteDiceGame(const SaverSandbox& sandbox) {
    sandbox.Game().Write("assets/scr/mod_scr.xml",
                         "<module name=\"scr\"><objs><obj name=\"scr_module\"><obj name=\"scr_root\"/></obj>"
                         "</objs></module>\n");
    sandbox.Game().Write("assets/scr/mod_scr.lua",
                         "-- name=scr\n"
                         "function public.Start()\n"
                         "  qv.dbg.Trace('dice ' .. math.random(1000000) .. ' ' ..\n"
                         "               math.random(1000000))\n"
                         "end\n");
}

std::string Dice(const SaverRun& run) {
    std::smatch match;
    return std::regex_search(run.output, match, std::regex("dice [0-9]+ [0-9]+")) ? match.str() : "none";
}

// Every start draws new numbers (two monitors, two nights); a seed repeats.
TEST(SaverProgramTest, EveryStartSeedsAnewUnlessASeedIsGiven) {
    const SaverSandbox sandbox;
    WriteDiceGame(sandbox);
    const auto roll = [&](const std::string& seed) {
        const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 2 --log-stderr" + seed);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(Dice(run), "none") << run.output;
        return Dice(run);
    };
    const std::string first = roll(""), second = roll("");
    EXPECT_NE(first, second);
    const std::string seeded = roll(" --seed 7");
    EXPECT_EQ(roll(" --seed 7"), seeded);
    EXPECT_NE(roll(" --seed 8"), seeded);
}

// "--fps" alone: the frame rate, white on a dark box, in the bottom-left
// corner of an otherwise black scene.
TEST(SaverProgramTest, FrameRateSwitchShowsTheRateInACorner) {
    const SaverSandbox sandbox; // no scripts: a black picture
    const auto whiteInCorner = [&](const std::string& switches) {
        const std::string shot = sandbox.GamePath() + "/fps.png";
        const SaverRun run =
            sandbox.Run(GameDir(sandbox) + " --headless --size 320x240 --frames 20 --screenshot '" + shot +
                        "'" + switches);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        RgbaPicture picture;
        if (!ReadPngFile(shot, picture)) return -1;
        int white = 0, elsewhere = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
                if (x < picture.width / 2 && y > picture.height * 3 / 4)
                    ++white;
                else
                    ++elsewhere;
            }
        EXPECT_EQ(elsewhere, 0) << switches;
        return white;
    };
    EXPECT_EQ(whiteInCorner(""), 0);
    // "FPS:" and at least "0.0": every glyph cell is 2 x 2 pixels here.
    EXPECT_GE(whiteInCorner(" --fps"), 4 * 30);
    EXPECT_GE(whiteInCorner(" --delay 20000 -fps"), 4 * 30);
}

// OpenAL Soft's "wave" output records what the saver plays, or with
// --mute, nothing.
TEST(SaverProgramTest, MuteSilencesTheSaver) {
    const SaverSandbox sandbox; // the demo: music from the first frame
    const std::string wave = sandbox.GamePath() + "/out.wav", conf = sandbox.GamePath() + "/alsoft.conf";
    std::ofstream(conf) << "[general]\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile="
                        << wave << "\n";
    const std::string env = "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "'";
    const SaverRun loud = sandbox.Run("--headless --frames 90 --log-stderr", env);
    ASSERT_EQ(loud.exitCode, 0) << loud.output;
    const WaveSamples played = ReadWave(wave);
    ASSERT_FALSE(played.mono.empty()) << loud.output;
    EXPECT_GT(Peak(played.mono, 0, played.mono.size()), 0.005f);

    fs::remove(wave);
    const SaverRun muted = sandbox.Run("--headless --frames 90 --log-stderr --mute", env);
    ASSERT_EQ(muted.exitCode, 0) << muted.output;
    const WaveSamples silent = ReadWave(wave);
    EXPECT_TRUE(silent.mono.empty() || Peak(silent.mono, 0, silent.mono.size()) == 0.0f);
}

// A machine without a sound card: the audio libraries' own complaints stay
// out of the daemon's log (the saver logs the failure itself, with
// --log-stderr).
TEST(SaverProgramTest, AudioLibrariesChatterOnlyWithLogOnStderr) {
    const SaverSandbox sandbox;
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 3", "ALSOFT_DRIVERS=alsa,oss");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AL lib"), std::string::npos) << run.output;
}

} // namespace
