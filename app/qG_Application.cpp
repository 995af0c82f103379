#include "app/qG_Application.h"

#include "app/qG_TextDump.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/media/qV_SoundHub.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_Module.h"
#include "engine/script/qV_ScriptHub.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_MessageBox.h"
#include "platform/sdl/qV_SystemPointer.h"

#include <unistd.h>

namespace {

// 4:3, the narrowest aspect that may still show the wide layout.
constexpr float kFourThirds = 1.3333334f;
// 1366/768: from this aspect on the wide layout fills the height.
constexpr float kWideAspect = 1.7786459f;
// Windowed: desktops up to this height get the small window.
constexpr int32_t kSmallWindowMaxHeight = 800;
constexpr int32_t kSmallWindowHeight = 600;
constexpr int32_t kSmallWindowWidth = 800;
constexpr int32_t kSmallWideWindowWidth = 1068;

constexpr int32_t kNoCursor = -1000;
// Sounds fade out over this long when the application ends.
constexpr float kEndFadeSeconds = 1.0f;

// The application's scene object, parent of the game's "scr_root".
constexpr char kRootName[] = "qg_application";

} // namespace

qG_Application::qG_Application(Quovix_Impl& engine) : engine_(engine) {
    OnMessage(&qV_Msg::Command_InitializeListener, nullptr);
    ResetState();
}

qG_Application::~qG_Application() {
    // The objects the game parked under the storage root go first, then the
    // sounds fade out over a second (sound hub), then the application leaves
    // the bus.
    if (qV_Scene* scene = qV_Engine().scene)
        if (qV_Object* storage = scene->GetStorage()) storage->DeleteChildren();
    if (qV_SoundHub* sounds = qV_Engine().soundHub) sounds->StopAll(kEndFadeSeconds);
    OnMessage(&qV_Msg::Command_DestroyListener, nullptr);
    if (qV_Mediator* bus = qV_Engine().mediator) bus->UnsubscribeAll(this);
}

void qG_Application::OnMessage(qV_MessageId* id, qV_DataTable* params) {
    qV_Mediator* bus = qV_Engine().mediator;
    if (id == &qV_Msg::Command_InitializeListener) {
        if (bus) bus->Subscribe(&qV_Msg::Event_Quovix_ScriptHub_Script_Error, this);
    } else if (id == &qV_Msg::Command_DestroyListener) {
        if (bus) bus->Unsubscribe(&qV_Msg::Event_Quovix_ScriptHub_Script_Error, this);
    } else if (id == &qV_Msg::Event_Quovix_ScriptHub_Script_Error) {
        Handle_Script_Error(params);
    }
}

void qG_Application::ResetState() {
    lastCursorX = kNoCursor;
    lastCursorY = kNoCursor;
    modulePath.clear();
    startCommand.clear();
    started = false;
    widescreen = true;
    // A saver writes nothing: no save folder, not even the log file.
    engine_.SetGameName("");
    engine_.SetNoThumbnailCapture(true);
}

void qG_Application::SetDisplaySize(int32_t displayWidth, int32_t displayHeight) {
    qV_DisplayMode mode;
    mode.width = static_cast<float>(displayWidth);
    mode.height = static_cast<float>(displayHeight);
    displaySize_ = mode;
}

qV_DisplayMode qG_Application::DesktopMode() {
    if (displaySize_) return *displaySize_;
    if (!desktopMode_) {
        desktopMode_ = engine_.GetDesktopMode();
        if (desktopMode_->width <= 0.0f || desktopMode_->height <= 0.0f) {
            // Without a desktop to measure, lay out for the design area itself.
            Log("Warning: the desktop size is unknown; using %d x %d.", kDesignWidth, kDesignHeight);
            desktopMode_->width = static_cast<float>(kDesignWidth);
            desktopMode_->height = static_cast<float>(kDesignHeight);
        }
    }
    return *desktopMode_;
}

qV_DisplayMode qG_Application::WidestMode() {
    if (displaySize_) return *displaySize_;
    if (!widestMode_) widestMode_ = engine_.GetMaxDisplayMode();
    return *widestMode_;
}

std::string qG_Application::Localized(const std::string& id) const {
    const qV_StringTable* strings = qV_Engine().strings;
    return strings ? strings->Get(id) : id;
}

void qG_Application::GetSettings(qV_DisplaySettings& settings) {
    GetDisplaySettings(settings, !preferWindowed_);
}

void qG_Application::GetDisplaySettings(qV_DisplaySettings& out, bool wantFullscreen) {
    out.fullscreen = wantFullscreen;
    out.height = kDesignHeight;
    out.title = Localized("setting_title");

    WidestMode(); // fetched once, like the desktop mode
    const qV_DisplayMode desktop = DesktopMode();
    const float w = desktop.width;
    const float h = desktop.height;
    const int32_t desktopWidth = static_cast<int32_t>(w);
    const int32_t desktopHeight = static_cast<int32_t>(h);

    if (h > w && !warnedResolution_) {
        warnedResolution_ = true;
        ShowMessage("Error", "Game may not display correctly in the current resolution settings");
    }
    widescreen = widescreen && w / h > kFourThirds && w >= static_cast<float>(kWideWidth);

    if (out.fullscreen) {
        out.width = desktopWidth;
        out.height = desktopHeight;
    } else if (desktopHeight < kDesignHeight) {
        out.fullscreen = true;
        out.width = desktopWidth;
        out.height = desktopHeight;
    } else if (desktopHeight <= kSmallWindowMaxHeight) {
        out.width = widescreen ? kSmallWideWindowWidth : kSmallWindowWidth;
        out.height = kSmallWindowHeight;
    } else {
        out.width = widescreen ? kWideWidth : kDesignWidth;
        out.height = kDesignHeight;
    }
    if (displaySize_) {
        // A given size is the drawing surface itself, never the desktop.
        out.fullscreen = false;
        out.width = static_cast<int32_t>(displaySize_->width);
        out.height = static_cast<int32_t>(displaySize_->height);
    }
    width = out.width;
    height = out.height;
}

void qG_Application::GetApplicationInfo(qG_AppInfo& out) {
    out.widescreen = true;
    qV_DisplaySettings display;
    // The saver lays out for the full screen; a developer's window gets the
    // layout of the window it asked for.
    GetDisplaySettings(display, !preferWindowed_);
    out.widescreen = widescreen;

    const float designWidth = static_cast<float>(widescreen ? kWideWidth : kDesignWidth);
    const qV_DisplayMode desktop = DesktopMode();
    const float aspect = desktop.width / desktop.height;
    const float displayWidth = static_cast<float>(display.width);
    const float displayHeight = static_cast<float>(display.height);

    out.scaley = displayHeight / static_cast<float>(kDesignHeight);
    // On very wide displays the wide layout fills the height and is centred.
    const float shownWidth = widescreen && aspect >= kWideAspect
                                 ? displayWidth * designWidth / (aspect * static_cast<float>(kDesignHeight))
                                 : displayWidth;
    out.scalex = shownWidth / designWidth;
    out.posx = (displayWidth - out.scalex * static_cast<float>(kDesignWidth)) * 0.5f;
    out.posy = (displayHeight - out.scaley * static_cast<float>(kDesignHeight)) * 0.5f;

    Log("GetApplicationInfo: Display mode: % dx % d, fullscreen = % d, widescreen = %d", display.width,
        display.height, display.fullscreen ? 1 : 0, widescreen ? 1 : 0);
    Log("GetApplicationInfo: AppInfo: posx = % f posy = % f, scalex = % f, scaley = %f", out.posx, out.posy,
        out.scalex, out.scaley);
}

void qG_Application::UpdateApplicationParams() {
    qG_AppInfo info;
    GetApplicationInfo(info);
    const float cropX = widescreen ? kWideLeft : 0.0f;
    const float cropY = 0.0f;
    const float cropWidth = static_cast<float>(widescreen ? kWideWidth : kDesignWidth);
    const float cropHeight = static_cast<float>(kDesignHeight);
    if (root) {
        qV_DataTable params;
        params.SetFloat("scale_x", info.scalex);
        params.SetFloat("scale_y", info.scaley);
        params.SetFloat("pos_x", info.posx);
        params.SetFloat("pos_y", info.posy);
        params.SetBool("croprect_init", true);
        params.SetFloat("croprect_x", cropX);
        params.SetFloat("croprect_y", cropY);
        params.SetFloat("croprect_w", cropWidth);
        params.SetFloat("croprect_h", cropHeight);
        root->SetParams(params);
    }
    Log("UpdateApplicationParams: CropRect: % f % f, width = % f, height = %f", cropX, cropY, cropWidth,
        cropHeight);
}

void qG_Application::OnStart() {
    qV_Scene* scene = qV_Engine().scene;
    if (scene && scene->GetRoot() && !root) {
        root = new qV_Object();
        root->SetName(kRootName);
        scene->GetRoot()->AttachChild(root);
        // Held by the application: scripts can neither delete nor move it.
        root->MarkSceneRoot();
    }
    modulePath = "assets/scr/mod_scr";
    startCommand = "scr.Start();";
    UpdateApplicationParams();
}

void qG_Application::RestartGame() {
    // Objects first: they hold handles into the script host that goes.
    if (qV_Scene* scene = qV_Engine().scene)
        if (qV_Object* storage = scene->GetStorage()) storage->DeleteChildren();
    if (root) root->DeleteChildren();
    ReloadGameServices();
    modulePath = "assets/scr/mod_scr";
    startCommand = "scr.Start();";
    started = false;
    UpdateApplicationParams();
}

void qG_Application::OnStop() {
    if (!root) return;
    root->DeleteChildren();
    root->MarkSceneRoot(false);
    root->DetachFromParent();
    qV_Object::Destroy(root);
    root = nullptr;
}

void qG_Application::OnDisplayModeChanged(const qV_DisplaySettings& settings) {
    // Drawing into a window that follows another program's window: lay the
    // scene out again for the new size.
    if (!displaySize_ || settings.width <= 0 || settings.height <= 0) return;
    if (static_cast<float>(settings.width) == displaySize_->width &&
        static_cast<float>(settings.height) == displaySize_->height)
        return;
    SetDisplaySize(settings.width, settings.height);
    widescreen = true;
    if (started || !modulePath.empty()) UpdateApplicationParams();
}

void qG_Application::OnProcess(const qV_FrameTime& frameTime) {
    if (graceTime_ < kGraceSeconds) graceTime_ += frameTime.dt;
    if (started) {
        // The pointer may move without an event reaching the window: poll it.
        qV_InputEvent move;
        move.type = qV_InputType::PointerMove;
        move.code = qV_PointerCode;
        OnPostInput(move);
        return;
    }
    if (!modulePath.empty()) StartScripts();
}

void qG_Application::StartScripts() {
    if (!gameFolder_.empty() && chdir(gameFolder_.c_str()) != 0)
        Log("Warning: could not enter the game folder %s.", gameFolder_.c_str());
    // The module parks its objects under the storage root; its "scr_root"
    // joins the visible tree, deaf to input: the saver ends on input anyway.
    if (qV_Engine().scene && qV_Engine().scriptHub) ModLoad(modulePath);
    if (qV_Object* scene = FindObject("scr_root"); scene && root) {
        qV_DataTable params;
        params.SetBool("input", sceneInput_);
        scene->SetParams(params);
        root->AttachChild(scene);
    }
    if (qV_ScriptHub* hub = qV_Engine().scriptHub) {
        std::unique_ptr<qV_DataScriptFunction> start = hub->MakeFunction(startCommand);
        qV_DataArray args;
        args.Push(std::make_unique<qV_DataString>(kRootName));
        // Errors are reported on the bus and logged by Handle_Script_Error.
        if (start) (void)hub->CallFunction(*start, &args);
    }
    modulePath.clear();
    startCommand.clear();
    started = true;
}

void qG_Application::OnPostInput(const qV_InputEvent& event) {
    if (!quitOnInput_ || graceTime_ < kGraceSeconds) return;
    int x = 0, y = 0;
    bool moved = false;
    if (ReadPointerPosition(x, y)) {
        if (lastCursorX == kNoCursor && lastCursorY == kNoCursor) {
            lastCursorX = x;
            lastCursorY = y;
        } else {
            // A jitter along one axis is not the user coming back.
            moved = x != lastCursorX && y != lastCursorY;
        }
    }
    if (event.type != qV_InputType::PointerMove || moved) engine_.Quit();
}

bool qG_Application::QuitAskedMeanwhile() {
    if (engine_.HasPendingQuit()) return true;
    if (!quitOnInput_ || graceTime_ < kGraceSeconds) return false;
    if (engine_.HasPendingUserInput()) return true;
    int x = 0, y = 0;
    if (lastCursorX == kNoCursor || !ReadPointerPosition(x, y)) return false;
    return x != lastCursorX && y != lastCursorY;
}

void qG_Application::Handle_Script_Error(const qV_Data* data) {
    if (handlingScriptError_) return;
    handlingScriptError_ = true;
    const std::string dump = DumpDataText(data, 0, '\n', '\t');
    // The dump spans lines; the content inside it is escaped already.
    LogLines("Handle_Script_Error sError = %s", dump.c_str());
    // The dump holds the engine's own names; authors need the place.
    const std::string summary = qG_ScriptErrorSummary(data);
    if (!summary.empty()) Log("Error: %s", summary.c_str());
    handlingScriptError_ = false;
}

bool qG_Application::ReadPointerPosition(int& x, int& y) {
    return ReadSystemPointer(x, y);
}

void qG_Application::ShowMessage(const std::string& caption, const std::string& text) {
    ShowMessageBox(caption, text, qV_MessageBoxIcon::Error);
}
