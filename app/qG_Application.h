#pragma once

// The screen-saver application: a full-screen display laid out for the
// 1024x768 design area (1366x768 on wide screens), the game scripts started
// on the first frame, and the end of the program at the first real input.

#include "engine/bus/qV_Listener.h"
#include "engine/facade/Quovix.h"

#include <optional>
#include <string>

class Quovix_Impl;
class qV_Data;
class qV_Object;

// Where and how large the design area shows on the display.
struct qG_AppInfo {
    float posx = 0.0f;
    float posy = 0.0f;
    float scalex = 1.0f;
    float scaley = 1.0f;
    bool widescreen = false;
};

class qG_Application : public qV_Application,
                       public qV_DrawListener,
                       public qV_InputListener,
                       public qV_ProcessListener,
                       public qV_ListenerBase {
  public:
    // Design area and the wide-screen layout around it.
    static constexpr int32_t kDesignWidth = 1024;
    static constexpr int32_t kDesignHeight = 768;
    static constexpr int32_t kWideWidth = 1366;
    static constexpr float kWideLeft = -171.0f;
    // Input before this many seconds of running time never ends the program.
    static constexpr float kGraceSeconds = 0.5f;

    explicit qG_Application(Quovix_Impl& engine);
    ~qG_Application() override;
    qG_Application(const qG_Application&) = delete;
    qG_Application& operator=(const qG_Application&) = delete;

    // qV_ApplicationListener / qV_Application
    void OnStart() override;
    void OnStop() override;
    void GetSettings(qV_DisplaySettings& settings) override;
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override;
    void ResetState() override;

    // qV_DrawListener: the display mode never changes under the saver.
    bool CanToggleFullscreen(bool /*wantFullscreen*/) override { return false; }
    void OnDisplayModeChanged(const qV_DisplaySettings& settings) override;

    // qV_InputListener: the quit rule.
    void OnPostInput(const qV_InputEvent& event) override;

    // qV_ProcessListener
    void OnProcess(const qV_FrameTime& frameTime) override;

    // qV_ListenerBase: subscription commands and script error reports.
    void OnMessage(qV_MessageId* id, qV_DataTable* params) override;

    void GetApplicationInfo(qG_AppInfo& out);
    void UpdateApplicationParams();
    void Handle_Script_Error(const qV_Data* data);

    // Program options. A display size replaces the desktop mode: the saver
    // draws into a window of that size (another program's window, an
    // offscreen surface, a developer's --size) and lays the scene out for it;
    // the display asked for is a window of exactly that size.
    void SetDisplaySize(int32_t width, int32_t height);
    // Asks for a window instead of the full screen (developer option).
    void SetPreferWindowed(bool windowed) { preferWindowed_ = windowed; }
    // Off when the saver draws into another program's window: that program
    // watches the user and ends the saver itself.
    void SetQuitOnInput(bool quit) { quitOnInput_ = quit; }
    // Developer mode: the scene keeps its input (hover and click handlers
    // run) instead of being made deaf to it as in the saver.
    void SetSceneInput(bool on) { sceneInput_ = on; }
    // Asked from inside a script call that runs long, while the loop sees no
    // events: whether the user (or the window system) asked the saver to end
    // by now, by the same rules as OnPostInput.
    bool QuitAskedMeanwhile();
    // Live reload: the game's objects go, its scripts, configuration and
    // strings start afresh, and the module starts again at the next frame.
    void RestartGame();
    // The folder made current before the scripts start (holds "assets").
    void SetGameFolder(std::string folder) { gameFolder_ = std::move(folder); }

    bool IsWidescreen() const { return widescreen; }
    int32_t GetChosenWidth() const { return width; }
    int32_t GetChosenHeight() const { return height; }
    bool HasStarted() const { return started; }
    qV_Object* GetRoot() const { return root; }
    float GetGraceTime() const { return graceTime_; }
    const std::string& GetModulePath() const { return modulePath; }
    const std::string& GetStartCommand() const { return startCommand; }

  protected:
    // Platform seams, virtual so tests can stand in for the desktop.
    virtual bool ReadPointerPosition(int& x, int& y);
    virtual void ShowMessage(const std::string& caption, const std::string& text);

  private:
    qV_DisplayMode DesktopMode();
    qV_DisplayMode WidestMode();
    std::string Localized(const std::string& id) const;
    void StartScripts();

    Quovix_Impl& engine_;

    int32_t lastCursorX = -1000;
    int32_t lastCursorY = -1000;
    std::string modulePath;
    std::string startCommand;
    bool widescreen = true;
    int32_t width = kDesignWidth;
    int32_t height = kDesignHeight;
    qV_Object* root = nullptr; // owned from OnStart to OnStop
    bool started = false;

    float graceTime_ = 0.0f;
    bool warnedResolution_ = false;
    bool handlingScriptError_ = false;
    std::optional<qV_DisplayMode> desktopMode_;
    std::optional<qV_DisplayMode> widestMode_;
    std::optional<qV_DisplayMode> displaySize_;
    bool preferWindowed_ = false;
    bool quitOnInput_ = true;
    bool sceneInput_ = false;
    std::string gameFolder_;
};
