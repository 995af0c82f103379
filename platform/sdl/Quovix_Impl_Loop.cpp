#include "engine/core/Log.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/Quovix_Impl.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Focus is polled only during the first seconds; later the window's own
// activation messages report it.
constexpr double kFocusPollStartMs = 250.0;
constexpr double kFocusPollEndMs = 2000.0;
// Frame-rate measurement window.
constexpr double kFpsWindowMs = 250.0;
// A frame never advances by more than this many frame intervals.
constexpr float kMaxStepIntervals = 3.0f;
// The longest single sleep, so a quit request is seen promptly even at low
// frame rates.
constexpr double kMaxSleepMs = 20.0;

} // namespace

void Quovix_Impl::RunEventLoop() {
    Log("RunEventLoop video driver = %s, %g frames per second", VideoDriverName().c_str(),
        static_cast<double>(1.0f / frameInterval));
    for (;;) {
        const qV_LoopStep step = RunLoopPass();
        if (step == qV_LoopStep::Quit) return;
        if (step == qV_LoopStep::Waiting) {
            qV_ProfileScope waitScope(frameProfile_, qV_FrameProfile::Wait);
            WaitForNextFrame();
        }
    }
}

qV_LoopStep Quovix_Impl::RunLoopPass() {
    if (TakeQuitSignal()) {
        Log("Quovix: quitting on a termination signal.");
        LeaveOnTerminationSignal(); // the program's fast way out, when it set one
        Quit();
    }
    if (quitRequested_) {
        quitRequested_ = false;
        return qV_LoopStep::Quit;
    }
    switch (PumpOneEvent()) {
    case qV_PumpResult::Quit:
        return qV_LoopStep::Quit;
    case qV_PumpResult::Handled:
        return qV_LoopStep::Event;
    case qV_PumpResult::None:
        break;
    }

    const double now = clock_();
    frameElapsed = static_cast<float>(now - lastFrameTime) / 1000.0f;
    if (!unpaced_ && now < NextFrameDue()) return qV_LoopStep::Waiting;
    ScheduleNextFrame(now);

    PollFocus();
    MeasureFrameRate(now);

    qV_FrameTime frameTime;
    frameTime.dt = std::min(frameElapsed, kMaxStepIntervals * frameInterval);
    frameTime.rawDt = frameElapsed;
    frameTime.time = static_cast<float>(now) / 1000.0f;
    lastFrameTime = now;

    Process(frameTime);
    {
        qV_ProfileScope otherScope(frameProfile_, qV_FrameProfile::Other);
        UpdateSoundHub(frameTime);
        UpdateCustomCursor(frameTime);
    }

    if (render) {
        const qV_DeviceState state = QueryDeviceState();
        if (state == qV_DeviceState::NeedsReset) {
            qV_DisplaySettings settings;
            settings.fullscreen = fullscreen;
            settings.width = width;
            settings.height = height;
            // A failed reset is retried on the next pass, without limit.
            if (!ResetDevice(settings)) return qV_LoopStep::FrameSkipped;
            AfterDeviceReset();
        }
        if (state != qV_DeviceState::Lost) {
            {
                qV_ProfileScope drawScope(frameProfile_, qV_FrameProfile::Draw);
                Draw();
            }
            qV_ProfileScope presentScope(frameProfile_, qV_FrameProfile::Present);
            // A frame that repeats the presented one was not drawn: the
            // window shows it already, and swapping would show an old buffer.
            if (!render->FrameUnchanged()) {
                Present();
                ++presentedFrames_;
            }
            if (frameProfile_.Enabled())
                frameProfile_.AddRedrawn(render->RedrawnPixels(),
                                         static_cast<size_t>(render->GetScreenWidth()) *
                                             static_cast<size_t>(render->GetScreenHeight()));
        }
    }
    FinishFirstFrame();
    if (frameProfile_.Enabled()) frameProfile_.CountFrame();
    return qV_LoopStep::Frame;
}

double Quovix_Impl::NextFrameDue() const {
    // Never later than an interval after the last frame, also right after the
    // frame rate was raised.
    return std::min(frameDue, lastFrameTime + static_cast<double>(frameInterval) * 1000.0);
}

void Quovix_Impl::ScheduleNextFrame(double now) {
    const double intervalMs = static_cast<double>(frameInterval) * 1000.0;
    // A frame a little late keeps the cadence (the next wait is shorter); a
    // frame more than an interval late starts a new cadence instead of
    // running a burst of frames to catch up.
    const double due = NextFrameDue();
    frameDue = now - due < intervalMs ? due + intervalMs : now + intervalMs;
}

void Quovix_Impl::PollFocus() {
    if (runningTime >= kFocusPollStartMs && runningTime <= kFocusPollEndMs && hasFocus) {
        if (!IsEngineWindowForeground()) {
            hasFocus = false;
            if (engineRunning && active) RunDeactivation();
        }
    } else if (!hasFocus && runningTime >= kFocusPollStartMs) {
        if (IsEngineWindowForeground()) {
            hasFocus = true;
            if (engineRunning && !active) RunActivation();
        }
    }
}

void Quovix_Impl::MeasureFrameRate(double now) {
    ++fpsFrameCount;
    const double diff = now - lastFpsTime;
    if (diff > kFpsWindowMs) {
        measuredFPS = static_cast<float>(fpsFrameCount) * 1000.0f / static_cast<float>(diff);
        fpsFrameCount = 0;
        // The first window has no real start: count it as one window.
        runningTime += lastFpsTime == 0.0 ? kFpsWindowMs : static_cast<float>(diff);
        lastFpsTime = now;
    }
}

void Quovix_Impl::FinishFirstFrame() {
    if (engineRunning) return;
    if (!windowActive || !hasFocus) {
        // Started in the background: pause at once. The engine stays
        // inactive, so the window's next activation resumes the sounds.
        windowActive = true;
        RunDeactivation();
    } else {
        active = true;
    }
    engineRunning = true;
}

void Quovix_Impl::WaitForNextFrame() {
    // Sleeping to the due time itself wakes a fraction of a millisecond late;
    // the cadence takes that back from the next wait, so nothing polls.
    const double sleepMs = std::min(NextFrameDue() - clock_(), kMaxSleepMs);
    if (sleepMs <= 0.0) return;
    // Whole milliseconds wait on the window so input wakes the loop early;
    // the rest, or everything when there is no window, is a plain sleep.
    if (sleepMs >= 1.0 && WaitForWindowEvent(static_cast<int>(sleepMs))) return;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleepMs));
}
