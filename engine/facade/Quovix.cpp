#include "engine/facade/Quovix.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/data/qV_ScriptCalls.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/scene/qV_Scene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDefaultPublisherName = "Hollowmere";
constexpr const char* kDefaultGameName = "Game";

template <class T> void RemoveFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

template <class T> bool Contains(const std::vector<T*>& list, T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The walk shared by Draw, OnInput and ToggleFullscreen: asks each listener in
// turn and stops right after the first refusal. It walks a snapshot and skips
// listeners that have left the live list meanwhile, so a listener may remove
// itself or others from inside its callback. Leaves in `called` the listeners
// that were asked (the refusing one last) and answers whether all agreed.
template <class T, class Ask>
bool AskUntilRefused(const std::vector<T*>& live, std::vector<T*>& called, Ask ask) {
    called.assign(live.begin(), live.end());
    size_t asked = 0;
    bool ok = true;
    for (size_t i = 0; i < called.size(); ++i) {
        T* listener = called[i];
        if (!Contains(live, listener)) continue;
        called[asked++] = listener;
        if (!ask(listener)) {
            ok = false;
            break;
        }
    }
    called.resize(asked);
    return ok;
}

// Tells the listeners asked before, unless they have left the list since (a
// listener that left may be gone).
template <class T, class Tell>
void TellStillPresent(const std::vector<T*>& live, const std::vector<T*>& called, Tell tell) {
    for (T* listener : called) {
        if (Contains(live, listener)) tell(listener);
    }
}

} // namespace

void qV_RenderDeleter::operator()(qV_Render* render) const noexcept {
    delete render;
}

Quovix::Quovix() : publisherName(kDefaultPublisherName), gameName(kDefaultGameName) {
    ReadNamesFromConfig();
}

Quovix::~Quovix() = default;

void Quovix::ReadNamesFromConfig() {
    qV_EngineServices& engine = qV_Engine();
    if (engine.config) {
        publisherName = engine.config->GetString(qV_ConfigKey("Quovix.publisherName"), kDefaultPublisherName);
        gameName = engine.config->GetString(qV_ConfigKey("Quovix.gameName"), kDefaultGameName);
    }
    // The save folder (and so the log file) is named after these two.
    if (engine.fileManager) engine.fileManager->SetSaveNames(publisherName, gameName);
}

void Quovix::SetGameName(const std::string& name) {
    gameName = name;
    if (qV_FileManager* files = qV_Engine().fileManager) files->SetSaveNames(publisherName, gameName);
}

void Quovix::Init(qV_Application* application) {
    if (!application) application = app;
    if (!application) return;

    qV_DisplaySettings settings;
    application->GetSettings(settings);
    CreateDisplay(settings);
    CreateRenderer();
    // Screenshots render the whole scene into a texture.
    if (render) {
        render->SetSceneDrawer([this](qV_Render&) { DrawScene(); });
        // The custom cursor goes on top of everything, the brightness overlay included.
        render->SetCursorDrawer([](qV_Render& target) {
            if (qV_Cursor* cursor = qV_Engine().cursor) cursor->Draw(target);
        });
    }
    AttachApplication(application);
    for (qV_ApplicationListener* listener : appListeners)
        listener->OnStart();
}

void Quovix::Shutdown() {
    for (qV_ApplicationListener* listener : appListeners)
        listener->OnStop();
    if (render) {
        DestroyRenderer();
        render.reset();
    }
}

void Quovix::Run(qV_Application* application) {
    Init(application);
    RunEventLoop();
    Shutdown();
}

void Quovix::Process(qV_FrameTime& frameTime) {
    if (fixedDT > 0.0f) {
        frameTime.dt = fixedDT;
        frameTime.rawDt = fixedDT;
    }
    if (testMode) {
        frameTime.dt *= testSpeed;
        frameTime.rawDt *= testSpeed;
    }
    dtHistory[static_cast<size_t>(dtHistoryIndex)] = frameTime.rawDt;
    dtHistoryIndex = (dtHistoryIndex + 1) % kDtHistorySize;

    // Listeners may leave the list (or make others leave) from inside their
    // callbacks: walk a copy and skip whoever is gone.
    qV_ScratchList<qV_ProcessListener>::Borrow borrowed(processWalk_);
    std::vector<qV_ProcessListener*>& walk = borrowed.Items();
    walk.assign(processListeners.begin(), processListeners.end());

    bool ok = true;
    {
        qV_ProfileScope listenersScope(frameProfile_, qV_FrameProfile::Other);
        for (qV_ProcessListener* listener : walk) {
            if (!Contains(processListeners, listener)) continue;
            if (!listener->OnPreProcess(frameTime)) {
                ok = false;
                break;
            }
        }
        for (qV_ProcessListener* listener : walk) {
            if (Contains(processListeners, listener)) listener->OnProcess(frameTime);
        }
    }
    if (ok) {
        FeedSceneSyntheticMove();
        {
            qV_ProfileScope scriptsScope(frameProfile_, qV_FrameProfile::Scripts);
            RunScriptFrame();
        }
        qV_ProfileScope sceneScope(frameProfile_, qV_FrameProfile::Scene);
        ProcessScene(frameTime);
    }
}

void Quovix::Draw() {
    if (!render) return;
    BeginRenderFrame();
    DrawListenersAndScene(render.get());
    EndRenderFrame();
}

void Quovix::DrawListenersAndScene(qV_Render* renderer) {
    qV_ScratchList<qV_DrawListener>::Borrow borrowed(drawWalk_);
    std::vector<qV_DrawListener*>& called = borrowed.Items();
    const bool ok = AskUntilRefused(drawListeners, called,
                                    [renderer](qV_DrawListener* l) { return l->OnPreDraw(renderer); });
    if (ok) DrawScene();
    TellStillPresent(drawListeners, called, [renderer](qV_DrawListener* l) { l->OnPostDraw(renderer); });
}

void Quovix::OnInput(const qV_InputEvent& event) {
    if (event.type == qV_InputType::LeftButtonDown || event.type == qV_InputType::LeftButtonUp ||
        event.type == qV_InputType::PointerMove) {
        TellCursorPointer(event);
    }
    qV_ScratchList<qV_InputListener>::Borrow borrowed(inputWalk_);
    std::vector<qV_InputListener*>& called = borrowed.Items();
    const bool ok = AskUntilRefused(inputListeners, called,
                                    [&event](qV_InputListener* l) { return l->OnPreInput(event); });
    if (ok) SendInputToScene(event);
    TellStillPresent(inputListeners, called, [&event](qV_InputListener* l) { l->OnPostInput(event); });
}

bool Quovix::ToggleFullscreen(bool wantFullscreen) {
    std::vector<qV_DrawListener*> approving;
    const bool allApproved = AskUntilRefused(drawListeners, approving, [wantFullscreen](qV_DrawListener* l) {
        return l->CanToggleFullscreen(wantFullscreen);
    });
    // Only listeners that approved hear the outcome; a refusing one knows it.
    if (!allApproved) approving.pop_back();
    bool result = false;
    if (allApproved && app) {
        qV_DisplaySettings settings;
        app->GetDisplaySettings(settings, wantFullscreen);
        result = ChangeDisplayMode(settings);
    }
    TellStillPresent(drawListeners, approving,
                     [this](qV_DrawListener* l) { l->OnFullscreenToggled(fullscreen); });
    return result;
}

void Quovix::SetFPS(float fps) {
    // A zero, negative or non-finite rate would make the frame interval
    // meaningless (and dt negative); keep the current pacing instead.
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        Log("Error: Quovix::SetFPS ignores the frame rate %g.", static_cast<double>(fps));
        return;
    }
    frameInterval = 1.0f / fps;
}

float Quovix::GetFPS() const {
    return 1.0f / frameInterval;
}

float Quovix::GetAverageFPS() const {
    float sum = 0.0f;
    for (float dt : dtHistory)
        sum += dt;
    // No frame measured yet: report 0 rather than an infinite rate.
    return sum > 0.0f ? static_cast<float>(kDtHistorySize) / sum : 0.0f;
}

bool Quovix::CreateDisplay(const qV_DisplaySettings& settings) {
    fullscreen = settings.fullscreen;
    width = settings.width;
    height = settings.height;
    for (size_t i = 0; i < drawListeners.size(); ++i)
        drawListeners[i]->OnDisplayModeChanged(settings);
    return true;
}

bool Quovix::ChangeDisplayMode(const qV_DisplaySettings& settings) {
    return Quovix::CreateDisplay(settings);
}

void Quovix::OnActivate() {
    for (size_t i = 0; i < inputListeners.size(); ++i)
        inputListeners[i]->OnActivate();
    qV_InputEvent event;
    event.type = qV_InputType::Activated;
    OnInput(event);
}

void Quovix::OnDeactivate() {
    qV_InputEvent event;
    event.type = qV_InputType::Deactivated;
    OnInput(event);
    for (size_t i = 0; i < inputListeners.size(); ++i)
        inputListeners[i]->OnDeactivate();
    ReleaseUnusedResources();
}

void Quovix::AfterDeviceReset() {
    NotifySceneDeviceRestored();
    for (size_t i = 0; i < drawListeners.size(); ++i)
        drawListeners[i]->OnDeviceRestored();
}

void Quovix::AttachApplication(qV_Application* application) {
    if (app) DetachApplication(app);
    app = application;
    if (!application) return;
    appListeners.push_back(application);
    if (auto* draw = dynamic_cast<qV_DrawListener*>(application)) drawListeners.push_back(draw);
    if (auto* input = dynamic_cast<qV_InputListener*>(application)) inputListeners.push_back(input);
    if (auto* process = dynamic_cast<qV_ProcessListener*>(application)) processListeners.push_back(process);
}

void Quovix::DetachApplication(qV_Application* application) {
    if (!application) return;
    RemoveFirst<qV_ApplicationListener>(appListeners, application);
    if (auto* draw = dynamic_cast<qV_DrawListener*>(application)) RemoveFirst(drawListeners, draw);
    if (auto* input = dynamic_cast<qV_InputListener*>(application)) RemoveFirst(inputListeners, input);
    if (auto* process = dynamic_cast<qV_ProcessListener*>(application))
        RemoveFirst(processListeners, process);
    if (app == application) app = nullptr;
}

void Quovix::AddApplicationListener(qV_ApplicationListener* listener) {
    appListeners.push_back(listener);
}
void Quovix::RemoveApplicationListener(qV_ApplicationListener* listener) {
    RemoveFirst(appListeners, listener);
}
void Quovix::AddDrawListener(qV_DrawListener* listener) {
    drawListeners.push_back(listener);
}
void Quovix::RemoveDrawListener(qV_DrawListener* listener) {
    RemoveFirst(drawListeners, listener);
}
void Quovix::AddInputListener(qV_InputListener* listener) {
    inputListeners.push_back(listener);
}
void Quovix::RemoveInputListener(qV_InputListener* listener) {
    RemoveFirst(inputListeners, listener);
}
void Quovix::AddProcessListener(qV_ProcessListener* listener) {
    processListeners.push_back(listener);
}
void Quovix::RemoveProcessListener(qV_ProcessListener* listener) {
    RemoveFirst(processListeners, listener);
}

// Hooks into subsystems that are not part of the engine yet. Each names the
// call that goes here once its subsystem exists.

void Quovix::SendInputToScene(const qV_InputEvent& event) {
    if (qV_Scene* scene = qV_Engine().scene) scene->OnInput(event);
}

void Quovix::TellCursorPointer(const qV_InputEvent& event) {
    if (qV_Cursor* cursor = qV_Engine().cursor)
        cursor->SetPos(qV_TruncateToInt<int32_t>(event.x), qV_TruncateToInt<int32_t>(event.y));
}

void Quovix::FeedSceneSyntheticMove() {
    // A pointer move at the current pointer position, so hover state follows
    // objects that move under a still pointer.
    qV_Scene* scene = qV_Engine().scene;
    if (!scene) return;
    qV_InputEvent move;
    move.type = qV_InputType::PointerMove;
    move.code = qV_PointerCode;
    const qV_Cursor* cursor = qV_Engine().cursor;
    move.x = cursor ? cursor->GetX() : scene->GetPointerX();
    move.y = cursor ? cursor->GetY() : scene->GetPointerY();
    SendInputToScene(move);
}

void Quovix::RunScriptFrame() {
    // Loads that failed in the last frame may be tried again in this one.
    if (qV_ResHub* resources = qV_Engine().resHub) resources->NewFrame();
    if (qV_ScriptCalls* scripts = qV_Scripts()) scripts->RunDeferredCalls();
}

void Quovix::ProcessScene(const qV_FrameTime& frameTime) {
    if (qV_Scene* scene = qV_Engine().scene) scene->Process(frameTime);
}

void Quovix::DrawScene() {
    qV_Scene* scene = qV_Engine().scene;
    if (scene && render) scene->Draw(*render);
}

void Quovix::NotifySceneDeviceRestored() {
    if (qV_Scene* scene = qV_Engine().scene) scene->GetRoot()->OnDeviceRestored(true);
}

void Quovix::ReleaseUnusedResources() {
    if (qV_ResHub* hub = qV_Engine().resHub) hub->ClearUnused();
}

void Quovix::BeginRenderFrame() {
    render->BeginFrame();
    render->BeginDraw();
}

void Quovix::EndRenderFrame() {
    render->EndDraw();
    render->EndFrame();
}
