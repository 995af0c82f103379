#include "platform/sdl/Quovix_Impl.h"
#include "support/FacadeJournal.h"

#include "engine/render/qV_Render.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// A renderer without a device.
class DevicelessRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
};

// The loop on a hand-driven clock, with the window replaced by a queue of
// pump results and a foreground flag, and the service hooks journaled.
class LoopFacade : public Quovix_Impl {
  public:
    LoopFacade(double& clockMs, Journal& journal)
        : Quovix_Impl([&clockMs] { return clockMs; }), journal_(journal) {}

    std::deque<qV_PumpResult> pending;
    bool foreground = true;
    bool journalUpdates = false;

    // The device's answers, one a pass (Ready once they run out), and
    // whether each reset succeeds (true once they run out).
    std::deque<qV_DeviceState> states;
    std::deque<bool> resets;
    // A renderer without a device: the loop then asks for the device's
    // state, resets, draws and presents.
    void UseRenderer() { render.reset(new DevicelessRender); }

    using Quovix_Impl::fullscreen;
    using Quovix_Impl::height;
    using Quovix_Impl::width;

  private:
    qV_PumpResult PumpOneEvent() override {
        if (pending.empty()) return qV_PumpResult::None;
        const qV_PumpResult result = pending.front();
        pending.pop_front();
        return result;
    }
    bool IsEngineWindowForeground() const override { return foreground; }
    void PauseAllSounds(bool pause) override { journal_.push_back(pause ? "sounds:pause" : "sounds:resume"); }
    void CaptureAppPicture(bool invalidate) override {
        journal_.push_back(invalidate ? "capture:1" : "capture:0");
    }
    void UpdateSoundHub(const qV_FrameTime&) override {
        if (journalUpdates) journal_.push_back("sounds:update");
    }
    void ReleaseUnusedResources() override { journal_.push_back("resources:release"); }
    qV_DeviceState QueryDeviceState() override {
        if (states.empty()) return qV_DeviceState::Ready;
        const qV_DeviceState state = states.front();
        states.pop_front();
        return state;
    }
    bool ResetDevice(const qV_DisplaySettings& settings) override {
        journal_.push_back("reset:" + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                           (settings.fullscreen ? " full" : " window"));
        if (resets.empty()) return true;
        const bool ok = resets.front();
        resets.pop_front();
        return ok;
    }
    void Present() override { journal_.push_back("present"); }

    Journal& journal_;
};

// A loop on a clock at 10 s with one recording listener.
class LoopFixture : public testing::Test {
  protected:
    double clockMs = 10000.0;
    Journal journal;
    LoopFacade loop{clockMs, journal};
    RecordingListener listener{"L", journal};

    // Advances the clock and runs one pass, which must be a frame.
    qV_FrameTime Frame(double elapsedMs) {
        clockMs += elapsedMs;
        EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
        return listener.lastFrameTime;
    }
};

class LoopTest : public LoopFixture {
  protected:
    void SetUp() override {
        loop.AddProcessListener(&listener);
        loop.AddInputListener(&listener);
        // A first frame so that later frames have a predecessor.
        Frame(20.0);
        journal.clear();
    }
};

TEST_F(LoopTest, FrameWaitsForTheIntervalThenAdvancesByTheElapsedTime) {
    clockMs += 10.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Waiting);
    EXPECT_TRUE(journal.empty());
    const qV_FrameTime frameTime = Frame(10.0); // 20 ms since the last frame
    EXPECT_FLOAT_EQ(frameTime.dt, 0.02f);
    EXPECT_FLOAT_EQ(frameTime.rawDt, 0.02f);
    EXPECT_FLOAT_EQ(frameTime.time, static_cast<float>(clockMs) / 1000.0f);
    EXPECT_EQ(loop.GetFrameClock().LastFrameTime(), clockMs);
}

// The set-up frame came long after the start, so frames are due every
// 16.67 ms from 10020 ms on: 10036.67, 10053.33, ...
TEST_F(LoopTest, LateFramesKeepTheCadenceButAStallStartsANewOne) {
    // 1.33 ms late: the next frame is due on the old cadence, 15.33 ms later.
    EXPECT_FLOAT_EQ(Frame(18.0).dt, 0.018f);
    clockMs += 15.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Waiting);
    EXPECT_FLOAT_EQ(Frame(0.5).dt, 0.0155f);
    // More than an interval late: no burst of frames, a new cadence instead.
    Frame(100.0);
    clockMs += 16.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Waiting);
    Frame(1.0);
}

TEST_F(LoopTest, RaisingTheFrameRateTakesEffectAtTheNextFrame) {
    loop.SetFPS(1.0f);
    Frame(17.0); // due on the 60-per-second cadence; the next is 1 s away
    clockMs += 500.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Waiting);
    loop.SetFPS(50.0f);
    EXPECT_FLOAT_EQ(Frame(0.0).rawDt, 0.5f);
    clockMs += 19.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Waiting);
    Frame(1.0);
}

TEST_F(LoopTest, EventsAreDrainedBeforeTheFrameAndQuitEndsThePass) {
    loop.pending = {qV_PumpResult::Handled, qV_PumpResult::Handled};
    clockMs += 100.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Event);
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Event);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    loop.pending = {qV_PumpResult::Quit};
    clockMs += 100.0;
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Quit);
}

TEST_F(LoopTest, StallIsClampedToThreeIntervalsButRawDtKeepsTheTruth) {
    const qV_FrameTime frameTime = Frame(2000.0);
    EXPECT_FLOAT_EQ(frameTime.dt, 3.0f * 0.016666668f);
    EXPECT_NEAR(frameTime.rawDt, 2.0f, 1e-4f);
}

TEST_F(LoopTest, FixedStepReplacesRealTimeUntilSetNegative) {
    loop.SetFixedDT(0.1f);
    for (double elapsedMs : {17.0, 2000.0, 40.0}) {
        const qV_FrameTime frameTime = Frame(elapsedMs);
        EXPECT_EQ(frameTime.dt, 0.1f) << elapsedMs;
        EXPECT_EQ(frameTime.rawDt, 0.1f) << elapsedMs;
    }
    loop.SetFixedDT(-1.0f);
    const qV_FrameTime frameTime = Frame(25.0);
    EXPECT_FLOAT_EQ(frameTime.dt, 0.025f);
    EXPECT_FLOAT_EQ(frameTime.rawDt, 0.025f);
}

TEST_F(LoopTest, TestModeSpeedsUpTheClampedStep) {
    loop.SetTestMode(true);
    qV_FrameTime frameTime = Frame(20.0);
    EXPECT_FLOAT_EQ(frameTime.dt, 5.0f * 0.02f);
    EXPECT_FLOAT_EQ(frameTime.rawDt, 5.0f * 0.02f);
    frameTime = Frame(2000.0);
    EXPECT_FLOAT_EQ(frameTime.dt, 5.0f * 3.0f * 0.016666668f);
    EXPECT_NEAR(frameTime.rawDt, 10.0f, 1e-3f);
    // Together with a fixed step the speed applies to the fixed step.
    loop.SetFixedDT(0.1f);
    loop.SetTestSpeed(2.0f);
    frameTime = Frame(20.0);
    EXPECT_FLOAT_EQ(frameTime.dt, 0.2f);
}

TEST_F(LoopTest, ServicesAndSoundsRunAfterProcessEachFrame) {
    loop.journalUpdates = true;
    Frame(20.0);
    EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "sounds:update"}));
}

// The device branches of a pass: after processing, a device that needs a
// reset is reset (and the listeners told) before drawing; a failed reset
// skips the frame and is tried again next pass; a lost device is neither
// reset nor drawn to.
class DeviceLoopTest : public LoopTest {
  protected:
    void SetUp() override {
        LoopTest::SetUp();
        loop.AddDrawListener(&listener);
        loop.UseRenderer();
        loop.width = 320;
        loop.height = 200;
        loop.fullscreen = true;
    }
    qV_LoopStep Pass(double elapsedMs) {
        clockMs += elapsedMs;
        return loop.RunLoopPass();
    }
};

TEST_F(DeviceLoopTest, AReadyDeviceIsDrawnToAndPresented) {
    EXPECT_EQ(Pass(20.0), qV_LoopStep::Frame);
    EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "predraw L", "postdraw L", "present"}));
}

TEST_F(DeviceLoopTest, ADeviceThatNeedsAResetIsResetThenDrawnInTheSamePass) {
    loop.states = {qV_DeviceState::NeedsReset};
    EXPECT_EQ(Pass(20.0), qV_LoopStep::Frame);
    EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "reset:320x200 full", "restored L", "predraw L",
                                "postdraw L", "present"}));
}

TEST_F(DeviceLoopTest, AFailedResetSkipsTheFrameAndIsRetriedNextPass) {
    loop.states = {qV_DeviceState::NeedsReset, qV_DeviceState::NeedsReset, qV_DeviceState::NeedsReset};
    loop.resets = {false, false, true};
    for (int failed = 0; failed < 2; ++failed) {
        EXPECT_EQ(Pass(20.0), qV_LoopStep::FrameSkipped) << failed;
        EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "reset:320x200 full"}))
            << "neither drawn nor presented, listeners not told: " << failed;
        journal.clear();
    }
    EXPECT_EQ(Pass(20.0), qV_LoopStep::Frame);
    EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "reset:320x200 full", "restored L", "predraw L",
                                "postdraw L", "present"}));
}

TEST_F(DeviceLoopTest, ALostDeviceKeepsTheSceneRunningButIsNotDrawnTo) {
    loop.states = {qV_DeviceState::Lost, qV_DeviceState::Lost};
    for (int lost = 0; lost < 2; ++lost) {
        const qV_FrameTime ft = [&] {
            EXPECT_EQ(Pass(20.0), qV_LoopStep::Frame);
            return listener.lastFrameTime;
        }();
        EXPECT_FLOAT_EQ(ft.dt, 0.02f) << "the clock keeps going while the device is lost";
        EXPECT_EQ(journal, (Journal{"preprocess L", "process L"})) << lost;
        journal.clear();
    }
    EXPECT_EQ(Pass(20.0), qV_LoopStep::Frame);
    EXPECT_EQ(journal, (Journal{"preprocess L", "process L", "predraw L", "postdraw L", "present"}))
        << "back: drawn again without a reset";
}

TEST(LoopMeasureTest, FrameRateIsMeasuredOverWindowsOfMoreThanAQuarterSecond) {
    double clockMs = 5000.0;
    Journal journal;
    LoopFacade loop(clockMs, journal);
    // The first frame closes the first window at once and counts it as 250 ms.
    ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    EXPECT_EQ(loop.GetRunningTime(), 250.0);
    EXPECT_EQ(loop.GetFrameClock().LastFpsTime(), 5000.0);
    // 20 ms frames: the window closes on the 13th (260 ms > 250).
    for (int i = 1; i <= 13; ++i) {
        clockMs += 20.0;
        ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
        if (i < 13) {
            EXPECT_EQ(loop.GetRunningTime(), 250.0) << i;
        }
    }
    EXPECT_FLOAT_EQ(loop.GetFPS(), 13.0f * 1000.0f / 260.0f);
    EXPECT_EQ(loop.GetRunningTime(), 510.0);
    // Exactly 250 ms does not close a window.
    for (double elapsedMs : {125.0, 125.0}) {
        clockMs += elapsedMs;
        ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    }
    EXPECT_EQ(loop.GetRunningTime(), 510.0);
    clockMs += 20.0;
    ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    EXPECT_EQ(loop.GetRunningTime(), 780.0);
    EXPECT_FLOAT_EQ(loop.GetFPS(), 3.0f * 1000.0f / 270.0f);
}

class FirstFrameTest : public LoopFixture {
  protected:
    void SetUp() override { loop.AddInputListener(&listener); }

    // Frames until the running time has passed the focus-polling period.
    void RunPastFocusPolling() {
        while (loop.GetRunningTime() <= 2000.0)
            Frame(100.0);
    }
};

TEST_F(FirstFrameTest, ForegroundStartBecomesActiveWithoutNotifications) {
    EXPECT_FALSE(Quovix_Impl::IsEngineRunning());
    EXPECT_FALSE(loop.IsActive());
    ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    EXPECT_TRUE(Quovix_Impl::IsEngineRunning());
    EXPECT_TRUE(loop.IsActive());
    EXPECT_TRUE(journal.empty());
}

TEST_F(FirstFrameTest, BackgroundStartDeactivatesAndStaysInactiveUntilActivated) {
    Quovix_Impl::SetWindowActive(false);
    loop.fullscreen = true;
    ASSERT_EQ(loop.RunLoopPass(), qV_LoopStep::Frame);
    EXPECT_TRUE(Quovix_Impl::IsEngineRunning());
    EXPECT_TRUE(Quovix_Impl::IsWindowActive());
    EXPECT_EQ(journal, (Journal{"capture:1", "sounds:pause", "preinput:9 L", "postinput:9 L", "deactivate L",
                                "resources:release"}));
    // Left inactive, so that the next activation resumes what was paused.
    EXPECT_FALSE(loop.IsActive());
    journal.clear();
    loop.RunActivation();
    EXPECT_EQ(journal, (Journal{"activate L", "preinput:8 L", "postinput:8 L", "sounds:resume"}));
    EXPECT_TRUE(loop.IsActive());
}

TEST_F(FirstFrameTest, DeactivationCapturesThePictureOnlyInFullScreenWhenAllowed) {
    struct Case {
        bool fullscreen;
        bool noCapture;
        bool captures;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        journal.clear();
        loop.fullscreen = c.fullscreen;
        loop.SetNoThumbnailCapture(c.noCapture);
        loop.RunDeactivation();
        EXPECT_EQ(!journal.empty() && journal.front() == "capture:1", c.captures)
            << c.fullscreen << " " << c.noCapture;
        EXPECT_FALSE(loop.IsActive());
    }
}

TEST_F(FirstFrameTest, FocusLossIsPolledOnlyBetweenAQuarterAndTwoSecondsOfRunning) {
    Frame(0.0); // the first frame: running time 250 after it
    ASSERT_TRUE(loop.IsActive());
    loop.foreground = false;
    Frame(20.0);
    EXPECT_FALSE(loop.HasFocus());
    EXPECT_FALSE(loop.IsActive());
    EXPECT_EQ(journal, (Journal{"sounds:pause", "preinput:9 L", "postinput:9 L", "deactivate L",
                                "resources:release"}));

    journal.clear();
    loop.foreground = true;
    Frame(20.0);
    EXPECT_TRUE(loop.HasFocus());
    EXPECT_TRUE(loop.IsActive());
    EXPECT_EQ(journal, (Journal{"activate L", "preinput:8 L", "postinput:8 L", "sounds:resume"}));

    // Past two seconds of running time the window messages report focus.
    RunPastFocusPolling();
    loop.foreground = false;
    journal.clear();
    Frame(20.0);
    EXPECT_TRUE(loop.HasFocus());
    EXPECT_TRUE(loop.IsActive());
    EXPECT_TRUE(journal.empty());
}

TEST_F(FirstFrameTest, FocusRegainedLateStillActivates) {
    Frame(0.0);
    loop.foreground = false;
    Frame(20.0);
    ASSERT_FALSE(loop.HasFocus());
    RunPastFocusPolling();
    loop.foreground = true;
    journal.clear();
    Frame(20.0);
    EXPECT_TRUE(loop.HasFocus());
    EXPECT_TRUE(loop.IsActive());
    EXPECT_EQ(journal.back(), "sounds:resume");
}

TEST(LoopQuitTest, SignalRequestEndsTheLoopAtTheNextPass) {
    double clockMs = 0.0;
    Journal journal;
    LoopFacade loop(clockMs, journal);
    Quovix_Impl::RequestQuitFromSignal();
    // No window: the quit request is remembered until the pump reports it.
    EXPECT_EQ(loop.RunLoopPass(), qV_LoopStep::Quit);
}

} // namespace
