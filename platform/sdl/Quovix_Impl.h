#pragma once

// The platform half of the facade: it owns the window (qV_SdlWindow), the
// frame clock (qV_FrameClock) and the host-window adapter
// (qV_HostWindowAdapter) and wires them into the main loop, with focus and
// activation. SDL stays in the .cpp files; nothing here names an SDL type.

#include "engine/facade/Quovix.h"
#include "platform/sdl/qV_FrameClock.h"
#include "platform/sdl/qV_HostWindowAdapter.h"
#include "platform/sdl/qV_SdlWindow.h"

#include <array>
#include <cstdint>
#include <memory>

// What one pass of the main loop did.
enum class qV_LoopStep {
    Quit,        // the quit message arrived: the loop ends
    Event,       // one window event was handled
    Waiting,     // the next frame is not due yet
    Frame,       // a frame ran
    FrameSkipped // a frame ran its update but the device reset failed
};

// What taking one window event gave.
enum class qV_PumpResult { None, Handled, Quit };

class qV_Cursor;
class qV_SdlEventTranslator;

class Quovix_Impl : public Quovix {
  public:
    // Milliseconds of a monotonic clock (null: the steady clock).
    using Clock = qV_FrameClock::Source;

    Quovix_Impl();
    explicit Quovix_Impl(Clock clock);
    ~Quovix_Impl() override;

    void Init(qV_Application* app) override;
    float GetFPS() const override { return frameClock_.MeasuredFPS(); }
    std::string GetInterfaceOrientation() const override;
    std::string GetInterfaceParadigm() const override { return "large"; }
    void Quit() override;
    bool CreateDisplay(const qV_DisplaySettings& settings) override;
    bool ChangeDisplayMode(const qV_DisplaySettings& settings) override;
    qV_DisplayMode GetDesktopMode() const override;
    qV_DisplayMode GetMaxDisplayMode() const override;
    void SetWallpaper(const std::string& path) override;
    void SetScreenSaver(const std::string& path) override;
    std::string CopyToDocuments(const std::string& path) override;
    void OpenURL(const std::string& url) override;
    void RunEventLoop() override;
    void CreateRenderer() override;
    void DestroyRenderer() override {}

    // Style and place of the window for the settings (full screen on the
    // desktop's display, or a centred window off the desktop's panels).
    void ApplyWindowMode(const qV_DisplaySettings& settings);
    // x, y, width, height of the window's outer frame.
    std::array<float, 4> WindowRect(const qV_DisplaySettings& settings) const;
    // The back buffer as PNG (".png") or JPEG, for "--screenshot".
    bool SaveScreenshot(const std::string& path) const;

    // One pass of the main loop: drain one event, or run a frame when it is
    // due. Never sleeps; RunEventLoop does the waiting between passes.
    qV_LoopStep RunLoopPass();

    // Activation and deactivation procedures: the engine's reaction to the
    // window gaining or losing the user (sounds, listeners, thumbnails).
    void RunActivation();
    void RunDeactivation();

    void SetNoThumbnailCapture(bool value) { noThumbnailCapture = value; }
    bool IsActive() const { return active; }
    bool HasFocus() const { return hasFocus; }
    double GetRunningTime() const { return frameClock_.RunningTime(); }
    const qV_FrameClock& GetFrameClock() const { return frameClock_; }
    bool HasWindow() const { return window_.Exists(); }

    // The engine-wide run flags: false until the first frame completed, and
    // whether the window is the active one as far as window messages tell.
    static bool IsEngineRunning() { return engineRunning; }
    static bool IsWindowActive() { return windowActive; }
    static void SetWindowActive(bool value) { windowActive = value; }

    // Saver hosts: draw into another program's X11 window (set before Init)
    // instead of a window of our own. That window never has the focus, so
    // focus polling leaves the engine active.
    void SetForeignWindow(unsigned long windowId) { host_.SetHost(windowId); }
    bool DrawsIntoForeignWindow() const { return host_.Active(); }
    // Shows the window and brings it to the front (a second start asked).
    void RaiseWindow();
    // Keeps the drawing the size of the host's window; quits when the host
    // window has gone.
    void FollowHostWindow();

    // Runs each frame as soon as the last one is done, without waiting for
    // its time ("--unpaced"): with a fixed frame time, long runs of saver
    // time take only as long as the drawing.
    void SetUnpaced(bool value) { unpaced_ = value; }

    // Frames the loop presented; a frame that repeated the presented picture
    // counts as a frame but is not presented.
    uint64_t PresentedFrames() const { return presentedFrames_; }

    // Asks the running loop to quit at its next pass. Safe to call from a
    // signal handler (it only sets an atomic flag).
    static void RequestQuitFromSignal() noexcept;
    // What the loop does on a termination signal instead of returning: the
    // program's way out without the orderly shutdown (it must not return).
    // Null (the default): the loop quits and the shutdown runs.
    static void SetTerminationExit(void (*leave)()) noexcept;

    // For a look from inside a long script call, when the loop cannot look:
    // whether a quit (the window closed, Quit() called) or user input (a
    // key, a button, the wheel) waits in the event queue. Nothing is taken.
    bool HasPendingQuit();
    bool HasPendingUserInput();

  protected:
    // Loop fields.
    bool hasFocus = true;
    bool active = false;
    bool noThumbnailCapture = false;

    inline static bool engineRunning = false;
    inline static bool windowActive = true;

  private:
    void PollFocus();
    void FinishFirstFrame();
    void WaitForNextFrame();
    static bool TakeQuitSignal() noexcept;
    static void LeaveOnTerminationSignal();

    // The host adapter when drawing into a host's window, else null.
    const qV_HostWindowAdapter* Host() const { return host_.Active() ? &host_ : nullptr; }
    // Drops everything holding GL names, then the window and its context.
    void CloseWindow();
    bool WaitForWindowEvent(int milliseconds);
    void StartAudio();

    // Platform and service hooks of the loop; virtual so tests can replace
    // the window and watch the services.
    virtual qV_PumpResult PumpOneEvent();
    virtual bool IsEngineWindowForeground() const;
    virtual qV_DeviceState QueryDeviceState();
    virtual bool ResetDevice(const qV_DisplaySettings& settings);
    virtual void Present();
    virtual void UpdateSoundHub(const qV_FrameTime& frameTime);
    virtual void UpdateCustomCursor(const qV_FrameTime& frameTime);
    virtual void PauseAllSounds(bool pause);
    virtual void CaptureAppPicture(bool invalidate);
    virtual void DeleteLogFile();

    qV_FrameClock frameClock_;
    qV_HostWindowAdapter host_;
    qV_SdlWindow window_;
    std::unique_ptr<qV_SdlEventTranslator> events_;
    bool quitRequested_ = false;
    uint64_t presentedFrames_ = 0;
    bool unpaced_ = false;
    std::unique_ptr<qV_Cursor> cursor_;
};
