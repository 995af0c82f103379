#pragma once

// The main loop's clock: when the next frame is due, the time record of a
// frame that runs, and the measured frame rate with the running time it
// counts. It reads milliseconds from the clock it is given and nothing else,
// so a test drives it by hand.

#include "engine/core/qV_FrameTime.h"

#include <functional>

class qV_FrameClock {
  public:
    // Milliseconds of a monotonic clock.
    using Source = std::function<double()>;

    // A null source reads the steady clock, counted from the first read.
    explicit qV_FrameClock(Source source = {});

    double Now() const { return source_(); }

    // Starts the cadence now: the first frame is due an interval later.
    void Start(float intervalSeconds);

    // Whether a frame is due at `now` (always when unpaced); when it is, the
    // one after it is scheduled. Frames keep a fixed cadence: one a little
    // late does not push later ones back, one more than an interval late
    // starts a new cadence instead of a burst of frames to catch up.
    bool TakeDueFrame(double now, float intervalSeconds, bool unpaced);

    // The record of the frame that starts at `now`: the time since the last
    // frame, clamped to three intervals in dt and whole in rawDt. The frame
    // counts towards the frame rate measurement.
    qV_FrameTime BeginFrame(double now, float intervalSeconds);

    // When the next frame is due (ms): never later than an interval after
    // the last frame, also right after the frame rate was raised.
    double NextFrameDue(float intervalSeconds) const;
    // How long the loop may sleep before the next frame (ms, at most
    // kMaxSleepMs so a quit request is seen promptly; <= 0: none).
    double SleepBeforeNextFrame(float intervalSeconds) const;

    // Frames per second over the last measurement window (0 before one closed).
    float MeasuredFPS() const { return measuredFPS_; }
    // Milliseconds of closed measurement windows since the start.
    double RunningTime() const { return runningTime_; }
    // When the last frame started, and when the last measurement window closed (ms).
    double LastFrameTime() const { return lastFrameTime_; }
    double LastFpsTime() const { return lastFpsTime_; }

    // A frame never advances by more than this many frame intervals.
    static constexpr float kMaxStepIntervals = 3.0f;
    // Frame rates are measured over windows of more than this (ms).
    static constexpr double kFpsWindowMs = 250.0;
    // The longest single sleep (ms).
    static constexpr double kMaxSleepMs = 20.0;

  private:
    void MeasureFrameRate(double now);

    Source source_;
    double lastFrameTime_ = 0.0;
    double frameDue_ = 0.0;
    int fpsFrameCount_ = 0;
    float measuredFPS_ = 0.0f;
    double lastFpsTime_ = 0.0;
    double runningTime_ = 0.0;
};
