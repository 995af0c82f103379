#include "platform/sdl/Quovix_Impl.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileLog.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/qV_SoundHub.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/qV_Cursor_Impl.h"
#include "platform/sdl/qV_QuitWatchdog.h"
#include "platform/sdl/qV_SdlEvents.h"

#include <atomic>

// The facade's wiring: the window, the host adapter and the renderer made,
// reset and torn down together, and the services the loop drives.

namespace {

// Set by signal handlers, read by the loop: must not need a lock.
std::atomic<bool> g_quitSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void (*g_terminationExit)() = nullptr;

} // namespace

Quovix_Impl::Quovix_Impl() : Quovix_Impl(Clock()) {}

Quovix_Impl::Quovix_Impl(Clock clock)
    : frameClock_(std::move(clock)), events_(std::make_unique<qV_SdlEventTranslator>()) {
    // The run flags belong to the one facade of the process; a new facade
    // starts a new run.
    engineRunning = false;
    windowActive = true;
    cursor_ = std::make_unique<qV_Cursor_Impl>();
    qV_Engine().cursor = cursor_.get();
}

Quovix_Impl::~Quovix_Impl() {
    CloseWindow();
    // The cursor manager; the thumbnail picture goes with the window.
    if (qV_Engine().cursor == cursor_.get()) qV_Engine().cursor = nullptr;
    cursor_.reset();
}

void Quovix_Impl::RequestQuitFromSignal() noexcept {
    g_quitSignal.store(true);
}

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
    frameClock_.Start(frameInterval);
}

std::string Quovix_Impl::GetInterfaceOrientation() const {
    return GetDesktopMode().orientation == 1.0f ? "portrait" : "landscape";
}

// Display and device.

bool Quovix_Impl::CreateDisplay(const qV_DisplaySettings& settings) {
    if (!window_.Create(settings, Host())) return false;
    StartAudio();
    // A full-screen desktop window takes the screen's size, whatever was asked.
    qV_DisplaySettings actual = settings;
    window_.ClientSize(actual.width, actual.height);
    return Quovix::CreateDisplay(actual);
}

void Quovix_Impl::CloseWindow() {
    if (!window_.Exists() && !window_.HasContext()) return;
    // Everything that holds GL names goes while the context still exists.
    render.reset();
    ReleaseRenderTargets();
    window_.Destroy(Host());
}

std::array<float, 4> Quovix_Impl::WindowRect(const qV_DisplaySettings& settings) const {
    return window_.OuterRect(settings);
}

void Quovix_Impl::ApplyWindowMode(const qV_DisplaySettings& settings) {
    // Inside a host's window the host decides place and size.
    if (!DrawsIntoForeignWindow()) window_.ApplyMode(settings);
}

bool Quovix_Impl::ChangeDisplayMode(const qV_DisplaySettings& settings) {
    ApplyWindowMode(settings);
    qV_DisplaySettings actual = settings;
    window_.ClientSize(actual.width, actual.height);
    (void)ResetDevice(actual);
    AfterDeviceReset();
    NotifySceneDeviceRestored();
    Quovix::CreateDisplay(actual);
    return true;
}

qV_DeviceState Quovix_Impl::QueryDeviceState() {
    return window_.DeviceState();
}

bool Quovix_Impl::ResetDevice(const qV_DisplaySettings& settings) {
    ReleaseRenderTargets();
    if (render) render->Shutdown();
    if (!window_.HasContext()) {
        Log("Error. Could not reset the OpenGL device.");
        return false;
    }
    int32_t w = settings.width, h = settings.height;
    window_.ClientSize(w, h);
    window_.ResetDone();
    if (render) render->Init(static_cast<float>(w), static_cast<float>(h));
    return true;
}

void Quovix_Impl::Present() {
    window_.Present();
}

void Quovix_Impl::CreateRenderer() {
    if (!window_.HasContext()) return;
    std::unique_ptr<qV_Render> renderer = qV_CreateGlRender(GetPartialRedraw());
    renderer->Init(static_cast<float>(width), static_cast<float>(height));
    render.reset(renderer.release());
}

bool Quovix_Impl::SaveScreenshot(const std::string& path) const {
    if (!render) {
        Log("Error: no picture to save in %s", path.c_str());
        return false;
    }
    return render->SaveBackBuffer(path);
}

qV_DisplayMode Quovix_Impl::GetDesktopMode() const {
    return qV_SdlDesktopMode();
}

qV_DisplayMode Quovix_Impl::GetMaxDisplayMode() const {
    if (!qV_SdlVideoRunning()) return {};
    qV_DisplayMode best = qV_SdlWidestListedMode();
    // Drivers without a mode list (offscreen, some virtual displays) still
    // have the mode they run in.
    if (best.width == 0) {
        best = GetDesktopMode();
        best.orientation = 0;
    }
    return best;
}

// The programs around the facade: saver hosts and later starts.

void Quovix_Impl::RaiseWindow() {
    if (!DrawsIntoForeignWindow()) window_.Raise();
}

void Quovix_Impl::FollowHostWindow() {
    if (!DrawsIntoForeignWindow() || !HasWindow()) return;
    int w = 0, h = 0;
    switch (host_.Fit(window_.Handle(), width, height, w, h)) {
    case qV_HostFit::Same:
        return;
    case qV_HostFit::Gone:
        // The host closed its window without stopping the saver first.
        Log("Quovix: the host window 0x%lx is gone; quitting.", host_.Host());
        qV_ArmQuitWatchdog();
        Quit();
        return;
    case qV_HostFit::Resized:
        break;
    }
    window_.SetClientSize(w, h);
    qV_DisplaySettings settings;
    settings.width = w;
    settings.height = h;
    ChangeDisplayMode(settings);
    // SDL's resize may have moved the window as well: back to the origin.
    int placedWidth = 0, placedHeight = 0;
    (void)host_.Fit(window_.Handle(), width, height, placedWidth, placedHeight);
}

// Services the loop drives.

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
