#pragma once

// The engine facade and the listener interfaces the application and the
// services plug into. The platform half (window, loop, device) is Quovix_Impl
// in platform/sdl/Quovix_Impl.h; the frame and input records every layer
// passes around live in engine/core.

#include "engine/core/qV_FrameTime.h"
#include "engine/core/qV_InputEvent.h"
#include "engine/core/qV_ScratchList.h"
#include "engine/facade/qV_FrameProfile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_Render;

struct qV_DisplaySettings {
    bool fullscreen = false;
    int32_t width = 0; // client pixels
    int32_t height = 0;
    std::string title; // UTF-8 window caption
};

// A display mode: width, height and orientation code (0 normal, 1 rotated 90
// degrees, 2 rotated 180, 3 rotated 270).
struct qV_DisplayMode {
    float width = 0.0f;
    float height = 0.0f;
    float orientation = 0.0f;
};

class qV_ApplicationListener {
  public:
    virtual ~qV_ApplicationListener() = default;
    virtual void OnStart() {} // the display and renderer exist
    virtual void OnStop() {}  // shutdown
};

class qV_DrawListener {
  public:
    virtual ~qV_DrawListener() = default;
    // Answering false keeps the scene from being drawn this frame.
    virtual bool OnPreDraw(qV_Render* /*render*/) { return true; }
    virtual void OnPostDraw(qV_Render* /*render*/) {}
    virtual void OnDeviceRestored() {}
    virtual bool CanToggleFullscreen(bool /*wantFullscreen*/) { return true; }
    virtual void OnFullscreenToggled(bool /*fullscreen*/) {}
    virtual void OnDisplayModeChanged(const qV_DisplaySettings& /*settings*/) {}
};

class qV_InputListener {
  public:
    virtual ~qV_InputListener() = default;
    // Answering false keeps the event from the scene and from later listeners.
    virtual bool OnPreInput(const qV_InputEvent& /*event*/) { return true; }
    virtual void OnPostInput(const qV_InputEvent& /*event*/) {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Touch notifications of the listener interface; this engine has no touch
    // input and never calls them.
    virtual void OnTouchBegin(const qV_InputEvent& /*event*/) {}
    virtual void OnTouchMove(const qV_InputEvent& /*event*/) {}
    virtual void OnTouchEnd(const qV_InputEvent& /*event*/) {}
};

class qV_ProcessListener {
  public:
    virtual ~qV_ProcessListener() = default;
    // Answering false keeps the scene, the scripts and the synthetic pointer
    // move from running this frame; OnProcess is called anyway.
    virtual bool OnPreProcess(const qV_FrameTime& /*frameTime*/) { return true; }
    virtual void OnProcess(const qV_FrameTime& frameTime) = 0;
    // Part of the listener interface; the engine never calls it.
    virtual void OnPostProcess(const qV_FrameTime& /*frameTime*/) {}
};

// The application the facade runs. An application usually implements the
// draw, input and process listener interfaces too; the facade attaches every
// face it finds.
class qV_Application : public qV_ApplicationListener {
  public:
    void OnStart() override {}
    void OnStop() override {}
    virtual void GetSettings(qV_DisplaySettings& settings) = 0;
    virtual void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) = 0;
    virtual void ResetState() {}
};

// Deletes the renderer where its class is complete, so this header needs only
// its name.
struct qV_RenderDeleter {
    void operator()(qV_Render* render) const noexcept;
};

// The engine facade: the listener lists, frame pacing parameters and the
// per-frame walks. Quovix_Impl adds the window, the device and the loop.
class Quovix {
  public:
    Quovix();
    virtual ~Quovix();
    Quovix(const Quovix&) = delete;
    Quovix& operator=(const Quovix&) = delete;

    virtual void Init(qV_Application* app);
    virtual void Shutdown();
    virtual void Run(qV_Application* app);
    // May adjust dt and rawDt (fixed step, test speed); the caller passes the
    // adjusted record on to the rest of the frame.
    virtual void Process(qV_FrameTime& frameTime);
    virtual void Draw();
    virtual void OnInput(const qV_InputEvent& event);
    virtual int32_t GetWidth() const { return width; }
    virtual int32_t GetHeight() const { return height; }
    virtual void SetFPS(float fps);
    virtual float GetFPS() const;
    virtual float GetAverageFPS() const;
    virtual void SetFixedDT(float seconds) { fixedDT = seconds; }
    virtual void EnableMultitouch(bool /*enable*/) {}
    virtual bool IsAvailable() const { return true; }
    virtual std::string GetInterfaceOrientation() const { return "undefined"; }
    virtual std::string GetInterfaceParadigm() const { return "undefined"; }
    virtual void SetAuxValue(float value) { auxValue = value; }
    virtual float GetAuxValue() const { return auxValue; }
    virtual void Quit() {}
    virtual qV_DisplayMode GetDesktopMode() const { return {}; }
    virtual qV_DisplayMode GetMaxDisplayMode() const { return {}; }
    virtual void SetWallpaper(const std::string& /*path*/) {}
    virtual void SetScreenSaver(const std::string& /*path*/) {}
    virtual std::string CopyToDocuments(const std::string& /*path*/) { return {}; }
    virtual void OpenURL(const std::string& /*url*/) {}
    virtual bool CreateDisplay(const qV_DisplaySettings& settings);
    virtual bool ChangeDisplayMode(const qV_DisplaySettings& settings);
    virtual void RunEventLoop() = 0;
    virtual void CreateRenderer() = 0;
    virtual void DestroyRenderer() = 0;

    bool ToggleFullscreen(bool wantFullscreen);
    void OnActivate();
    void OnDeactivate();
    void AfterDeviceReset();

    std::string GetLanguage() const { return language; }
    void SetLanguage(const std::string& code) { language = code; }
    std::string GetPublisherName() const { return publisherName; }
    std::string GetGameName() const { return gameName; }
    // An empty game name turns every file write off, the log included.
    void SetGameName(const std::string& name);
    bool IsFullscreen() const { return fullscreen; }
    float GetFrameInterval() const { return frameInterval; }
    float GetFixedDT() const { return fixedDT; }
    void SetTestMode(bool enabled) { testMode = enabled; }
    bool GetTestMode() const { return testMode; }
    // Per-phase frame times, collected only when enabled (--profile).
    qV_FrameProfile& GetFrameProfile() { return frameProfile_; }
    void SetTestSpeed(float speed) { testSpeed = speed; }
    float GetTestSpeed() const { return testSpeed; }
    // Frames drawn again only where they change, where the surface keeps its
    // back buffer (set before the renderer is made: --partial-redraw).
    void SetPartialRedraw(bool on) { partialRedraw = on; }
    bool GetPartialRedraw() const { return partialRedraw; }
    qV_Application* GetApplication() const { return app; }
    qV_Render* GetRender() const { return render.get(); }

    // The application's faces: the application listener and whichever of the
    // draw, input and process interfaces it implements. Attaching replaces a
    // previously attached application.
    void AttachApplication(qV_Application* application);
    void DetachApplication(qV_Application* application);

    // Single listeners (services, tools). Removal takes the first identical
    // pointer; a listener may remove itself from inside its own callback.
    void AddApplicationListener(qV_ApplicationListener* listener);
    void RemoveApplicationListener(qV_ApplicationListener* listener);
    void AddDrawListener(qV_DrawListener* listener);
    void RemoveDrawListener(qV_DrawListener* listener);
    void AddInputListener(qV_InputListener* listener);
    void RemoveInputListener(qV_InputListener* listener);
    void AddProcessListener(qV_ProcessListener* listener);
    void RemoveProcessListener(qV_ProcessListener* listener);

    static constexpr int kDtHistorySize = 60;

  protected:
    // The scene root's device-restored notification (a mode change sends it
    // twice, around the draw listeners').
    virtual void NotifySceneDeviceRestored();

    // The draw-listener walk and the scene between the renderer's frame
    // brackets; Draw() calls it only when a renderer exists.
    void DrawListenersAndScene(qV_Render* renderer);

    qV_Application* app = nullptr;
    std::vector<qV_ApplicationListener*> appListeners;
    std::vector<qV_InputListener*> inputListeners;
    std::vector<qV_DrawListener*> drawListeners;
    std::vector<qV_ProcessListener*> processListeners;
    float frameInterval = 1.0f / 60.0f;
    float fixedDT = -1.0f;
    int32_t width = 0;
    int32_t height = 0;
    std::string language;
    bool fullscreen = false;
    float auxValue = 1.0f;
    std::string publisherName;
    std::string gameName;
    std::unique_ptr<qV_Render, qV_RenderDeleter> render;
    std::array<float, kDtHistorySize> dtHistory{};
    int32_t dtHistoryIndex = 0;
    bool testMode = false;
    float testSpeed = 5.0f;
    bool partialRedraw = false;
    qV_FrameProfile frameProfile_;

  private:
    // Engine services the facade drives that later subsystems provide; each
    // hook is where that subsystem's call goes. Virtual so tests can watch them.
    virtual void SendInputToScene(const qV_InputEvent& event);
    virtual void TellCursorPointer(const qV_InputEvent& event);
    virtual void FeedSceneSyntheticMove();
    virtual void RunScriptFrame();
    virtual void ProcessScene(const qV_FrameTime& frameTime);
    virtual void DrawScene();
    virtual void ReleaseUnusedResources();
    virtual void BeginRenderFrame();
    virtual void EndRenderFrame();

    void ReadNamesFromConfig();

    qV_ScratchList<qV_ProcessListener> processWalk_;
    qV_ScratchList<qV_DrawListener> drawWalk_;
    qV_ScratchList<qV_InputListener> inputWalk_;
};
