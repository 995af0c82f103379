#include "platform/sdl/Quovix_Impl.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileLog.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/qV_SoundHub.h"
#include "platform/sdl/Quovix_Impl_Window.h"
#include "platform/sdl/qV_Cursor_Impl.h"
#include "platform/sdl/qV_Process.h"

#include <atomic>
#include <chrono>

namespace {

// Set by signal handlers, read by the loop: must not need a lock.
std::atomic<bool> g_quitSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Milliseconds of the monotonic clock since the engine first asked. Counting
// from the start keeps qV_FrameTime::time precise in a 32-bit float.
double SystemMilliseconds() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

} // namespace

Quovix_Impl::Quovix_Impl() : Quovix_Impl(Clock(SystemMilliseconds)) {}

Quovix_Impl::Quovix_Impl(Clock clock) : clock_(clock ? std::move(clock) : Clock(SystemMilliseconds)) {
    // The run flags belong to the one facade of the process; a new facade
    // starts a new run.
    engineRunning = false;
    windowActive = true;
    cursor_ = std::make_unique<qV_Cursor_Impl>();
    qV_Engine().cursor = cursor_.get();
}

Quovix_Impl::~Quovix_Impl() {
    DestroySdlWindow();
    // The cursor manager; the thumbnail picture goes with the window side.
    if (qV_Engine().cursor == cursor_.get()) qV_Engine().cursor = nullptr;
    cursor_.reset();
}

void Quovix_Impl::RequestQuitFromSignal() noexcept {
    g_quitSignal.store(true);
}
namespace {
void (*g_terminationExit)() = nullptr;
} // namespace

void Quovix_Impl::SetTerminationExit(void (*leave)()) noexcept {
    g_terminationExit = leave;
}

void Quovix_Impl::LeaveOnTerminationSignal() {
    if (g_terminationExit) g_terminationExit();
}

bool Quovix_Impl::TakeQuitSignal() noexcept {
    return g_quitSignal.exchange(false);
}

void Quovix_Impl::Init(qV_Application* application) {
    DeleteLogFile();
    Quovix::Init(application);
    // No thread is pinned to a processor: the frame clock (steady_clock,
    // CLOCK_MONOTONIC) agrees across processors, and savers on several
    // monitors, each pinned to the first processor, shared one core while
    // the others idled. The scheduler places every instance and the
    // driver's threads.
    lastFrameTime = clock_();
    frameDue = lastFrameTime + static_cast<double>(frameInterval) * 1000.0;
}

std::string Quovix_Impl::GetInterfaceOrientation() const {
    return GetDesktopMode().orientation == 1.0f ? "portrait" : "landscape";
}

bool Quovix_Impl::CreateDisplay(const qV_DisplaySettings& settings) {
    if (!CreateSdlWindow(settings)) return false;
    StartAudio();
    // A full-screen desktop window takes the screen's size, whatever was asked.
    qV_DisplaySettings actual = settings;
    window_->ClientSize(actual.width, actual.height);
    return Quovix::CreateDisplay(actual);
}

void Quovix_Impl::RunActivation() {
    active = true;
    OnActivate();
    PauseAllSounds(false);
}

void Quovix_Impl::RunDeactivation() {
    active = false;
    if (fullscreen && !noThumbnailCapture) CaptureAppPicture(true);
    PauseAllSounds(true);
    OnDeactivate();
}

// Hooks into subsystems that are not part of the engine yet.

void Quovix_Impl::StartAudio() {
    // A failure is logged by the hub, which then runs silent.
    if (qV_SoundHub* hub = qV_Engine().soundHub) hub->StartOutput();
}

void Quovix_Impl::UpdateSoundHub(const qV_FrameTime& frameTime) {
    if (qV_SoundHub* hub = qV_Engine().soundHub) hub->Process(frameTime.dt);
}

void Quovix_Impl::UpdateCustomCursor(const qV_FrameTime& frameTime) {
    if (cursor_) cursor_->Process(frameTime);
}

void Quovix_Impl::PauseAllSounds(bool pause) {
    if (qV_SoundHub* hub = qV_Engine().soundHub) hub->PauseAll(pause);
}

void Quovix_Impl::CaptureAppPicture(bool /*invalidate*/) {
    // Renderer: render the scene root into a texture and keep the picture.
}

void Quovix_Impl::DeleteLogFile() {
    if (qV_FileManager* files = qV_Engine().fileManager) ::DeleteLogFile(*files);
}
