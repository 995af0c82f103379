// The real program on game folders that try to hang it.

#include "support/HostileRun.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The path is single-quoted so that a sandbox path with spaces stays one argument.
std::string GameDir(const SaverSandbox& sandbox) {
    return "--game-dir '" + sandbox.GamePath() + "'";
}

// A game whose Start never returns, with the given script time limit.
void WriteEndlessGame(const SaverSandbox& sandbox, const std::string& seconds) {
    // Seconds is pasted in as raw JSON text, so "0.3" becomes a fractional number.
    sandbox.Game().Write("assets/config.json",
                         R"({ "Quovix": { "publisherName": "Tests", "scriptTimeLimit": )" + seconds +
                             " } }\n");
    // The trace marks the moment Start has begun spinning, which other tests wait for or search
    // for.
    sandbox.Game().Write("assets/scr/mod_scr.lua", "-- name=scr\n"
                                                   "function public.Start()\n"
                                                   "  qv.dbg.Trace('spinning now')\n"
                                                   "  while true do end\n"
                                                   "end\n");
}

// Stopping Start is treated as a script error, yet the saver keeps running its frames and exits 0.
TEST(HostileGameTest, EndlessStartIsStoppedByTheConfiguredLimit) {
    const SaverSandbox sandbox;
    WriteEndlessGame(sandbox, "0.3");
    const SaverRun run = sandbox.Run(GameDir(sandbox) + " --headless --frames 5 --log-stderr");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Error: a script call ran longer than 0.3 s and was stopped."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Handle_Script_Error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("5 frames run; quitting."), std::string::npos) << "the saver went on";
    EXPECT_EQ(run.signal, 0);
    // A floor of 1000 KB shows the reported peak is measured rather than zero.
    EXPECT_GT(run.peakRssKb, 1000) << "the program's own peak resident set is reported";
}

TEST(HostileGameTest, TerminationSignalInterruptsARunningScript) {
    const SaverSandbox sandbox;
    WriteEndlessGame(sandbox, "600"); // only the signal can end it in time
    // No --frames is given, so only a signal ends this run.
    BackgroundSaver saver(sandbox, GameDir(sandbox) + " --headless --log-stderr");
    // Waiting for the trace makes SIGTERM arrive while Start spins, not during loading.
    ASSERT_TRUE(saver.WaitFor("spinning now")) << saver.Output();
    EXPECT_EQ(saver.Stop(SIGTERM), 0) << saver.Output();
    EXPECT_NE(saver.Output().find("Error: script stopped: the program is quitting."), std::string::npos)
        << saver.Output();
    // Quitting is not a script error: no error report and dump for it.
    EXPECT_EQ(saver.Output().find("Handle_Script_Error"), std::string::npos) << saver.Output();
}

TEST(HostileGameTest, UnwritableScreenshotFailsTheRun) {
    const SaverSandbox sandbox;
    const SaverRun run = sandbox.Run(
        GameDir(sandbox) + " --headless --frames 2 --screenshot /nonexistent-folder/shot.png --log-stderr");
    // The failed screenshot turns an otherwise normal run into exit code 1.
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

} // namespace

namespace {

// The harness itself: a game that spins in Start stays inside every bound
// that the hostile-folder cases check.
TEST(HostileRunTest, EndlessStartStaysWithinTheHarnessBounds) {
    const SaverSandbox sandbox;
    WriteEndlessGame(sandbox, "0.3");
    const HostileOutcome outcome = RunHostile(sandbox, "--headless --frames 5 --log-stderr");
    EXPECT_EQ(outcome.run.exitCode, 0) << outcome.run.output;
    EXPECT_EQ(outcome.run.signal, 0);
    // Default limits are used here, unlike the suites that widen wallMs per case.
    EXPECT_LT(outcome.run.peakRssKb, HostileLimits{}.peakRssKb);
    // Sanitizer builds are allowed eight times the wall time.
    EXPECT_LT(outcome.wallMs, HostileLimits{}.wallMs * (UnderSanitizers() ? 8 : 1));

    const HostileStop stop = StopHostile(sandbox, "--headless --log-stderr");
    EXPECT_EQ(stop.exitCode, 0) << stop.output;
    EXPECT_EQ(stop.signal, 0);
    // This shows the signal came after the game had started, not before.
    EXPECT_NE(stop.output.find("spinning now"), std::string::npos) << "stopped before the game ran";
    EXPECT_EQ(stop.output.find("leaving at once"), std::string::npos) << stop.output;
}

} // namespace
