/*
 * Tests qV_FrameProfile and qV_ProfileScope. The profile sums time per phase and divides by the
 * number of counted frames. The scope times a block into one phase, but only while profiling is
 * enabled. The tests also check the processor share measured between counted frames and the lines
 * that Report contains.
 */
#include "engine/facade/qV_FrameProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace std::chrono_literals;

TEST(FrameProfileTest, AveragesEachPhaseOverTheFramesCounted) {
    qV_FrameProfile profile;
    profile.Add(qV_FrameProfile::Scene, 3ms);
    profile.Add(qV_FrameProfile::Scene, 1ms);
    profile.Add(qV_FrameProfile::Wait, 10ms);
    // Adding time alone is not enough, because averages divide by counted frames.
    EXPECT_EQ(profile.AverageMs(qV_FrameProfile::Scene), 0.0) << "no frame yet: no average";
    profile.CountFrame();
    profile.CountFrame();
    // Each phase total is divided by the two counted frames: (3 + 1) / 2 = 2 ms for Scene and 10 /
    // 2 = 5 ms for Wait.
    EXPECT_DOUBLE_EQ(profile.AverageMs(qV_FrameProfile::Scene), 2.0);
    EXPECT_DOUBLE_EQ(profile.AverageMs(qV_FrameProfile::Wait), 5.0);
    EXPECT_DOUBLE_EQ(profile.AverageMs(qV_FrameProfile::Draw), 0.0);
    const std::string report = profile.Report();
    EXPECT_NE(report.find("2 frames"), std::string::npos) << report;
    // The figures fit work as Scene plus Draw, 2 + 0 = 2, and frame as work plus Wait, 2 + 5 = 7.
    EXPECT_NE(report.find("work                  2.000"), std::string::npos) << report;
    EXPECT_NE(report.find("frame                 7.000"), std::string::npos) << report;
}

TEST(FrameProfileTest, DisabledScopeRecordsNothing) {
    qV_FrameProfile profile;
    { qV_ProfileScope scope(profile, qV_FrameProfile::Draw); }
    profile.SetEnabled(true);
    profile.CountFrame();
    EXPECT_EQ(profile.AverageMs(qV_FrameProfile::Draw), 0.0);
    {
        qV_ProfileScope scope(profile, qV_FrameProfile::Draw);
        std::this_thread::sleep_for(1ms);
    }
    // Once enabled, the scope's elapsed time lands in Draw and raises its average above zero.
    EXPECT_GT(profile.AverageMs(qV_FrameProfile::Draw), 0.0);
}

TEST(FrameProfileTest, ProcessorShareRunsFromTheFirstFrame) {
    qV_FrameProfile profile;
    profile.CountFrame();
    // The share needs an interval between two counted frames, so after the first frame it is
    // negative and Report leaves out the processor line.
    EXPECT_LT(profile.ProcessorShare(), 0.0) << "one frame measures nothing";
    EXPECT_EQ(profile.Report().find("processor"), std::string::npos);
    // Busy until the process has used some processor time for certain.
    const std::clock_t start = std::clock();
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    // volatile keeps the busy loop from being optimised away. The loop ends after a fiftieth of a
    // second of processor time, or after two seconds of wall time.
    volatile double sink = 0;
    while (std::clock() - start < CLOCKS_PER_SEC / 50 && std::chrono::steady_clock::now() < giveUp)
        sink = sink + 1.0;
    profile.CountFrame();
    EXPECT_GT(profile.ProcessorShare(), 0.0);
    EXPECT_NE(profile.Report().find("% of one core over"), std::string::npos) << profile.Report();
}
