#include "engine/core/Log.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SdlEvents.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

// The main loop: events, the frame clock's pacing, focus and activation,
// and the device branches of a frame.

namespace {

// Focus is polled only during the first seconds; later the window's own
// activation messages report it.
constexpr double kFocusPollStartMs = 250.0;
constexpr double kFocusPollEndMs = 2000.0;

} // namespace

void Quovix_Impl::RunEventLoop() {
    Log("RunEventLoop video driver = %s, %g frames per second", qV_SdlVideoDriverName(),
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

    const double now = frameClock_.Now();
    if (!frameClock_.TakeDueFrame(now, frameInterval, unpaced_)) return qV_LoopStep::Waiting;
    // Focus is polled on the running time before this frame's measurement.
    PollFocus();
    qV_FrameTime frameTime = frameClock_.BeginFrame(now, frameInterval);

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

void Quovix_Impl::PollFocus() {
    const double runningTime = frameClock_.RunningTime();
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
    const double sleepMs = frameClock_.SleepBeforeNextFrame(frameInterval);
    if (sleepMs <= 0.0) return;
    // Whole milliseconds wait on the window so input wakes the loop early;
    // the rest, or everything when there is no window, is a plain sleep.
    if (sleepMs >= 1.0 && WaitForWindowEvent(static_cast<int>(sleepMs))) return;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleepMs));
}

// Events.

void Quovix_Impl::Quit() {
    // Closing goes through the event queue like a close from the window
    // manager; without a window there is no queue, so the loop checks a flag.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_QUIT;
        if (SDL_PushEvent(&event) == 1) return;
    }
    quitRequested_ = true;
}

bool Quovix_Impl::HasPendingQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return quitRequested_;
    SDL_PumpEvents();
    return quitRequested_ || SDL_HasEvent(SDL_QUIT);
}

bool Quovix_Impl::HasPendingUserInput() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_KEYDOWN) || SDL_HasEvent(SDL_MOUSEBUTTONDOWN) || SDL_HasEvent(SDL_MOUSEWHEEL);
}

qV_PumpResult Quovix_Impl::PumpOneEvent() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return qV_PumpResult::None;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return qV_PumpResult::None;
    if (event.type == SDL_QUIT) return qV_PumpResult::Quit;
    if (event.type == SDL_WINDOWEVENT) {
        // The window system may have lost what the window showed; a frame
        // that repeats the last one must still be drawn and presented.
        if (render && qV_WindowEventNeedsRedraw(event.window.event)) render->ForceRedraw();
        window_.NoteWindowEvent(event.window.event, event.window.data1, event.window.data2, width, height);
    }
    int32_t clientWidth = 0, clientHeight = 0;
    window_.ClientSize(clientWidth, clientHeight);
    events_->Handle(*this, event, clientWidth);
    return qV_PumpResult::Handled;
}

bool Quovix_Impl::IsEngineWindowForeground() const {
    if (!HasWindow()) return false;
    // A saver host keeps the focus on its own window; the saver stays active.
    if (DrawsIntoForeignWindow()) return true;
    // The offscreen driver has no window system to hand the focus to anyone:
    // its window counts as the foreground one.
    if (std::strcmp(qV_SdlVideoDriverName(), "offscreen") == 0) return true;
    return window_.HasInputFocus();
}

bool Quovix_Impl::WaitForWindowEvent(int milliseconds) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // Only window systems with an event connection can wake a wait; for the
    // others (offscreen, dummy) SDL polls every millisecond, which wakes the
    // process a dozen times a frame and overshoots while the driver's threads
    // are busy. The caller's plain sleep is exact there.
    const char* driver = qV_SdlVideoDriverName();
    if (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0) return false;
    // Leaves the event in the queue for the next pass.
    SDL_WaitEventTimeout(nullptr, milliseconds);
    return true;
}
