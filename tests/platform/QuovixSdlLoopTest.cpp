#include "app/qG_FrameLimit.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/FixedWindowApp.h"
#include "support/LogCapture.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// Counts the frames and what they advanced.
class FrameCounter : public qV_ProcessListener {
  public:
    void OnProcess(const qV_FrameTime& frameTime) override {
        ++frames;
        if (frameTime.dt <= 0.0f || frameTime.dt > 3.0f * 0.016666668f + 1e-6f) ++badSteps;
    }
    int frames = 0;
    int badSteps = 0;
};

// The real loop on SDL's offscreen driver: a window, paced frames, and the
// frame limit quitting through the event queue.
TEST(QuovixSdlLoopTest, RunsFramesInAnOffscreenWindowUntilQuit) {
    LogCapture log;
    Quovix_Impl engine;
    FixedWindowApp app(qV_DisplaySettings{false, 320, 240, "Quovix test"});
    FrameCounter counter;
    qG_FrameLimit limit(engine, 5);
    engine.AddProcessListener(&counter);
    engine.AddProcessListener(&limit);

    engine.Run(&app);

    EXPECT_TRUE(engine.HasWindow());
    EXPECT_EQ(engine.GetWidth(), 320);
    EXPECT_EQ(engine.GetHeight(), 240);
    EXPECT_EQ(counter.frames, 5);
    EXPECT_EQ(counter.badSteps, 0);
    EXPECT_TRUE(Quovix_Impl::IsEngineRunning());
    EXPECT_TRUE(engine.IsActive());
    EXPECT_TRUE(log.Contains("RunEventLoop video driver = offscreen"));
    engine.RemoveProcessListener(&limit);
    engine.RemoveProcessListener(&counter);
}

// The program itself, headless, in a game folder of its own.
int RunSaver(const std::string& arguments) {
    const SaverSandbox sandbox;
    return sandbox.Run("--game-dir '" + sandbox.GamePath() + "' " + arguments).exitCode;
}

TEST(QuovixSaverProgramTest, ExitCodes) {
    struct Case {
        const char* arguments;
        int exitCode;
    };
    for (const Case& c :
         {Case{"--headless --frames 3", 0}, Case{"/s --headless --frames 2 --fixed-dt 0.1", 0}, Case{"/p", 0},
          Case{"/c", 0}, Case{"--help", 0}, Case{"--version", 0}, Case{"--no-such-option", 2},
          Case{"--frames", 2}}) {
        EXPECT_EQ(RunSaver(c.arguments), c.exitCode) << c.arguments;
    }
}

// Screen-saver hosts stop their savers with SIGTERM; a terminal sends SIGINT.
// Either must end the loop through Quit() and exit normally.
TEST(QuovixSaverProgramTest, TerminationSignalsQuitCleanly) {
    const SaverSandbox sandbox;
    for (int signalNumber : {SIGTERM, SIGINT}) {
        BackgroundSaver saver(sandbox, "--headless --log-stderr --game-dir '" + sandbox.GamePath() + "'");
        // Signal once the loop runs, then read everything until the program ends.
        ASSERT_TRUE(saver.WaitFor("RunEventLoop")) << saver.Output();
        EXPECT_EQ(saver.Stop(signalNumber), 0) << "signal " << signalNumber << "\n" << saver.Output();
        EXPECT_NE(saver.Output().find("Quovix: quitting on a termination signal."), std::string::npos)
            << saver.Output();
    }
}

} // namespace
