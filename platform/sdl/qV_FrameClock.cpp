/*
 * Turns a millisecond source into frame pacing. Start sets the first due time. The loop asks
 * TakeDueFrame whether a frame runs, calls BeginFrame for each frame that does, and sleeps for
 * SleepBeforeNextFrame in between. frameDue_ and lastFrameTime_ link these calls; BeginFrame also
 * feeds the frame rate window.
 */
#include "platform/sdl/qV_FrameClock.h"

#include <algorithm>
#include <chrono>

namespace {

// Milliseconds of the monotonic clock since the engine first asked. Counting
// from the start keeps qV_FrameTime::time precise in a 32-bit float.
double SystemMilliseconds() {
    using namespace std::chrono;
    // A function-local static: the start is fixed at the first read and shared by every clock that
    // uses the default source.
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

double IntervalMs(float intervalSeconds) {
    return static_cast<double>(intervalSeconds) * 1000.0;
}

} // namespace

qV_FrameClock::qV_FrameClock(Source source)
    : source_(source ? std::move(source) : Source(SystemMilliseconds)) {}

void qV_FrameClock::Start(float intervalSeconds) {
    lastFrameTime_ = Now();
    frameDue_ = lastFrameTime_ + IntervalMs(intervalSeconds);
}

double qV_FrameClock::NextFrameDue(float intervalSeconds) const {
    // Example: last frame at 1000 and due at 1100 (10 fps); switching to 0.02 s pulls the due time
    // to 1020.
    return std::min(frameDue_, lastFrameTime_ + IntervalMs(intervalSeconds));
}

bool qV_FrameClock::TakeDueFrame(double now, float intervalSeconds, bool unpaced) {
    const double due = NextFrameDue(intervalSeconds);
    if (!unpaced && now < due) return false;
    const double intervalMs = IntervalMs(intervalSeconds);
    // With a 100 ms interval and due at 1000: now 1030 schedules 1100, but now 1150 is late by 150
    // and schedules 1250.
    frameDue_ = now - due < intervalMs ? due + intervalMs : now + intervalMs;
    return true;
}

qV_FrameTime qV_FrameClock::BeginFrame(double now, float intervalSeconds) {
    MeasureFrameRate(now);
    const float elapsed = static_cast<float>(now - lastFrameTime_) / 1000.0f;
    qV_FrameTime frameTime;
    // Example: at 60 fps (0.0167 s) after a 0.5 s stall, rawDt is 0.5 but dt is 0.05.
    frameTime.dt = std::min(elapsed, kMaxStepIntervals * intervalSeconds);
    frameTime.rawDt = elapsed;
    frameTime.time = static_cast<float>(now) / 1000.0f;
    lastFrameTime_ = now;
    return frameTime;
}

double qV_FrameClock::SleepBeforeNextFrame(float intervalSeconds) const {
    // The result is negative when the frame is already overdue.
    return std::min(NextFrameDue(intervalSeconds) - Now(), kMaxSleepMs);
}

void qV_FrameClock::MeasureFrameRate(double now) {
    ++fpsFrameCount_;
    const double diff = now - lastFpsTime_;
    if (diff > kFpsWindowMs) {
        // Example: 20 frames over a 260 ms window give 76.9 fps.
        measuredFPS_ = static_cast<float>(fpsFrameCount_) * 1000.0f / static_cast<float>(diff);
        fpsFrameCount_ = 0;
        // The first window has no real start: count it as one window.
        runningTime_ += lastFpsTime_ == 0.0 ? kFpsWindowMs : static_cast<float>(diff);
        lastFpsTime_ = now;
    }
}
