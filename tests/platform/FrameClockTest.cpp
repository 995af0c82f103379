// The main loop's frame clock on a hand-driven millisecond clock: when
// frames are due, what a frame's time record says, how long the loop may
// sleep, and the frame rate measurement.

#include "platform/sdl/qV_FrameClock.h"

#include <gtest/gtest.h>

namespace {

constexpr float k60 = 1.0f / 60.0f;
const double k60Ms = static_cast<double>(k60) * 1000.0;

class FrameClockTest : public testing::Test {
  protected:
    void SetUp() override {
        clock.Start(k60);
        ASSERT_EQ(clock.LastFrameTime(), 1000.0);
    }
    // Whether a frame is due after advancing the clock; when it is, it runs.
    bool Pass(double elapsedMs, float interval = k60) {
        nowMs += elapsedMs;
        if (!clock.TakeDueFrame(nowMs, interval, false)) return false;
        last = clock.BeginFrame(nowMs, interval);
        return true;
    }

    double nowMs = 1000.0;
    qV_FrameClock clock{[this] { return nowMs; }};
    qV_FrameTime last;
};

TEST_F(FrameClockTest, AFrameIsDueOneIntervalAfterTheStart) {
    EXPECT_DOUBLE_EQ(clock.NextFrameDue(k60), 1000.0 + k60Ms);
    EXPECT_FALSE(Pass(16.0));
    EXPECT_TRUE(Pass(1.0));
    EXPECT_FLOAT_EQ(last.dt, 0.017f);
    EXPECT_FLOAT_EQ(last.rawDt, 0.017f);
    EXPECT_FLOAT_EQ(last.time, 1.017f);
    EXPECT_EQ(clock.LastFrameTime(), 1017.0);
    // A pass that finds no frame due leaves the cadence alone.
    EXPECT_FALSE(Pass(0.0));
    EXPECT_DOUBLE_EQ(clock.NextFrameDue(k60), 1000.0 + 2.0 * k60Ms);
}

TEST_F(FrameClockTest, ALateFrameKeepsTheCadenceAStallStartsANewOne) {
    ASSERT_TRUE(Pass(k60Ms + 3.0)); // 3 ms late
    EXPECT_DOUBLE_EQ(clock.NextFrameDue(k60), 1000.0 + 2.0 * k60Ms) << "the next wait is 3 ms shorter";
    nowMs = 1000.0 + 2.0 * k60Ms;
    ASSERT_TRUE(Pass(0.0));
    // More than an interval late: the next frame is an interval after this one.
    ASSERT_TRUE(Pass(100.0));
    EXPECT_DOUBLE_EQ(clock.NextFrameDue(k60), nowMs + k60Ms);
    EXPECT_FALSE(Pass(16.0));
    EXPECT_TRUE(Pass(1.0));
}

TEST_F(FrameClockTest, ARaisedFrameRateIsDueAnIntervalAfterTheLastFrame) {
    ASSERT_TRUE(Pass(20.0, 1.0f)); // one a second from here: the next is due near 2017 ms
    EXPECT_NEAR(clock.NextFrameDue(1.0f), 1000.0 + k60Ms + 1000.0, 1e-3);
    EXPECT_FALSE(Pass(500.0, 1.0f));
    // A hundred a second: due 10 ms after the last frame, so at once.
    EXPECT_NEAR(clock.NextFrameDue(0.01f), 1030.0, 1e-3);
    EXPECT_TRUE(Pass(0.0, 0.01f));
}

TEST_F(FrameClockTest, UnpacedFramesAreAlwaysDue) {
    for (double elapsedMs : {0.0, 0.5, 3.0}) {
        nowMs += elapsedMs;
        EXPECT_TRUE(clock.TakeDueFrame(nowMs, k60, true)) << elapsedMs;
        last = clock.BeginFrame(nowMs, k60);
        EXPECT_FLOAT_EQ(last.rawDt, static_cast<float>(elapsedMs) / 1000.0f);
    }
}

TEST_F(FrameClockTest, AStallIsClampedToThreeIntervalsButRawDtKeepsIt) {
    struct Case {
        double elapsedMs;
        float dt;
        float interval;
    };
    for (const Case& c : {Case{2000.0, 3.0f * k60, k60}, Case{40.0, 0.04f, k60}, Case{50.0, 0.05f, k60},
                          Case{51.0, 0.05f, k60}, Case{500.0, 0.3f, 0.1f}}) {
        ASSERT_TRUE(Pass(c.elapsedMs, c.interval)) << c.elapsedMs;
        EXPECT_FLOAT_EQ(last.dt, c.dt) << c.elapsedMs;
        EXPECT_NEAR(last.rawDt, static_cast<float>(c.elapsedMs) / 1000.0f, 1e-5f) << c.elapsedMs;
    }
}

TEST_F(FrameClockTest, SleepsUntilTheFrameIsDueButNeverLongerThanTheLongestSleep) {
    EXPECT_DOUBLE_EQ(clock.SleepBeforeNextFrame(k60), k60Ms);
    nowMs += 10.0;
    EXPECT_DOUBLE_EQ(clock.SleepBeforeNextFrame(k60), k60Ms - 10.0);
    nowMs += 10.0;
    EXPECT_LE(clock.SleepBeforeNextFrame(k60), 0.0) << "overdue: no sleep";
    clock.Start(1.0f);
    EXPECT_EQ(clock.SleepBeforeNextFrame(1.0f), qV_FrameClock::kMaxSleepMs);
}

TEST_F(FrameClockTest, TheFrameRateIsMeasuredOverClosedWindows) {
    EXPECT_EQ(clock.MeasuredFPS(), 0.0f);
    ASSERT_TRUE(Pass(20.0)); // the first window closes at once and counts as one window
    EXPECT_EQ(clock.RunningTime(), qV_FrameClock::kFpsWindowMs);
    EXPECT_EQ(clock.LastFpsTime(), 1020.0);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Pass(25.0)) << i;
    EXPECT_EQ(clock.RunningTime(), 250.0) << "250 ms exactly does not close a window";
    ASSERT_TRUE(Pass(30.0));
    EXPECT_FLOAT_EQ(clock.MeasuredFPS(), 11.0f * 1000.0f / 280.0f);
    EXPECT_EQ(clock.RunningTime(), 530.0);
}

TEST(FrameClockSourceTest, WithoutASourceTheSteadyClockNeverGoesBack) {
    qV_FrameClock clock;
    const double first = clock.Now();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(clock.Now(), first);
}

} // namespace
