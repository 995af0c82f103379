#include "engine/boot/qV_EngineCore.h"

#include "engine/boot/qV_ObjectKinds.h"
#include "engine/boot/qV_SafetyLimits.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/data/qV_StringTable.h"
#include "engine/fs/qV_FileLog.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_SoundHub_Impl.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"
#include "engine/text/qV_Font.h"
#include "engine/text/qV_FontLibrary.h"
#include "platform/sdl/Quovix_Impl.h"

// Each service joins its numbered step when its subsystem lands; the order is
// what later steps rely on (the configuration needs the file manager, the
// script interface needs the scene, the facade reads the configuration).

namespace {
// The log sink that was in place before the file manager took over.
qV_LogSink g_sinkBeforeFileLog;
// The FreeType handle; fonts hold it too, so it outlives the last face.
std::shared_ptr<qV_FontLibrary> g_fontLibrary;
// The facade this core made, with its platform half.
Quovix_Impl* g_facade = nullptr;

void LoadStringFiles(const qV_Config& config, qV_StringTable& strings) {
    const qV_Data* files = config.GetValue(qV_ConfigKey("Quovix.strings"));
    if (!files || files->GetKind() != Data_Array) return;
    for (const qV_DataPtr& file : files->AsArray()->elements)
        if (file) (void)strings.Load(file->GetString()); // a missing file is logged by Load
}
// The user's limits, lowered where the game's configuration asks for less.
void ApplyLimits(const qV_Config* config, qV_ScriptHub& hub) {
    const qV_SafetyLimits limits = config ? qV_SafetyLimitsFor(*config) : qV_UserSafetyLimits();
    hub.SetTimeLimit(limits.scriptTimeLimit);
    hub.SetMemoryLimit(limits.scriptMemoryLimit);
    qV_ContentBudget::SetLimit(limits.contentMemoryLimit);
}
// The script host with the script interface and the published message ids.
void CreateScriptHost(qV_EngineServices& engine) {
    engine.scriptHub = new qV_ScriptHub();
    ApplyLimits(engine.config.get(), *engine.scriptHub);
    RegisterScriptApi(*engine.scriptHub);
    ExportMessageNames(*engine.scriptHub);
}
// What the game made besides its objects: the script host, sounds,
// resources nothing uses and strings.
void DropGameContent(qV_EngineServices& engine) {
    // Script host: unpublished first, so finalizers that run while the state
    // closes do not reach a half-destroyed host.
    qV_ScriptHub* hub = engine.scriptHub;
    engine.scriptHub = nullptr;
    delete hub;
    // Sound hub: stop every sound at once (fade 0).
    if (engine.soundHub) engine.soundHub->StopAll(0.0f);
    // Resource hub: emptied (its resources may still look at it while they go).
    if (engine.resHub) engine.resHub->ClearUnused();
    // Localized string table: emptied.
    if (engine.strings) engine.strings->Clear();
}
static_assert(qV_SafetyLimits::kDefaultScriptTimeLimit == qV_ScriptHub::kDefaultTimeLimit);
static_assert(qV_SafetyLimits::kDefaultScriptMemoryLimit == qV_ScriptHub::kDefaultMemoryLimit);
static_assert(qV_SafetyLimits::kDefaultContentMemoryLimit == qV_ContentBudget::kDefaultLimit);
} // namespace

bool CreateEngineCore() {
    return CreateEngineServices(Service_All);
}

bool CreateEngineServices(unsigned services, const std::string& gameFolder) {
    qV_EngineServices& engine = qV_Engine();
    const auto wanted = [services](qV_Service service) { return (services & service) != 0; };
    if ((wanted(Service_Facade) && engine.facade) || (wanted(Service_Messages) && engine.mediator) ||
        (wanted(Service_Strings) && engine.strings) || (wanted(Service_Files) && engine.fileManager) ||
        (wanted(Service_Resources) && engine.resHub) || (wanted(Service_Scene) && engine.scene) ||
        (wanted(Service_Scripts) && engine.scriptHub)) {
        Log("Error: the engine core exists already.");
        return false;
    }
    // 1. Font library handle (FreeType), for the text objects.
    if (wanted(Service_Resources) && !g_fontLibrary) g_fontLibrary = qV_FontLibrary::Acquire();
    // 2. Message bus.
    if (wanted(Service_Messages)) engine.mediator = new qV_Mediator();
    // 3. Localized string table.
    if (wanted(Service_Strings)) engine.strings = new qV_StringTable();
    // 4. Sound hub (its output starts with the window).
    if (wanted(Service_Sound)) engine.soundHub = new qV_SoundHub_Impl();
    // 5. File manager with its providers mounted; it also becomes the log
    //    sink (writing nothing until the facade gives it the save names).
    if (wanted(Service_Files)) {
        engine.fileManager = new qV_FileManager();
        engine.fileManager->Mount(gameFolder);
        g_sinkBeforeFileLog = InstallFileLogSink(*engine.fileManager);
    }
    // 6. Resource hub, with the device back end's texture kinds and fonts.
    if (wanted(Service_Resources)) {
        engine.resHub = new qV_ResHub();
        qV_RegisterGlTextureKinds(*engine.resHub);
        engine.resHub->SetFactory(qV_ResHub::kFont, [] { return std::make_shared<qV_Font>(); });
    }
    // 7. Configuration, unless one exists already.
    if (wanted(Service_Config) && !engine.config)
        engine.config =
            std::make_shared<qV_Config>(std::shared_ptr<qV_Data>(qV_Config::LoadConfig("assets/config")));
    // 8. Scene with its roots "qv_origin" and "qv_storage".
    if (wanted(Service_Scene)) engine.scene = new qV_Scene();
    // 9. Script host, then the script interface, then the message ids
    //    published to the scripts.
    if (wanted(Service_Scripts)) {
        CreateScriptHost(engine);
    }
    // 10. Object kinds in the type registry: "obj", "spr", "partsys", "text",
    //     "video", "grid", "timer", "anim".
    if (wanted(Service_Types)) qV_RegisterObjectKinds();
    // 11. String files named by the configuration's "Quovix.strings" array, in order.
    if (engine.strings && engine.config && wanted(Service_Strings))
        LoadStringFiles(*engine.config, *engine.strings);
    // 12. The facade; its construction reads the publisher and game names and
    //     creates the cursor manager.
    if (wanted(Service_Facade)) {
        g_facade = new Quovix_Impl();
        engine.facade = g_facade;
    }
    return true;
}

Quovix_Impl* EngineFacade() {
    return g_facade && qV_Engine().facade == g_facade ? g_facade : nullptr;
}

void ReloadGameServices() {
    qV_EngineServices& engine = qV_Engine();
    // In the order DestroyEngineCore takes them, then made again as the
    // core makes them.
    if (engine.mediator) engine.mediator->RemoveScriptListeners();
    DropGameContent(engine);
    // The files, mounted again: an archive packed anew since is opened
    // afresh, not read through the handle of the file it replaced.
    if (engine.fileManager) {
        const qV_SaveNames names = *engine.fileManager->SaveNames();
        SetLogSink(std::move(g_sinkBeforeFileLog));
        delete engine.fileManager;
        engine.fileManager = new qV_FileManager();
        engine.fileManager->SetSaveNames(names.publisher, names.game);
        engine.fileManager->Mount();
        g_sinkBeforeFileLog = InstallFileLogSink(*engine.fileManager);
    }
    engine.config =
        std::make_shared<qV_Config>(std::shared_ptr<qV_Data>(qV_Config::LoadConfig("assets/config")));
    if (engine.strings) LoadStringFiles(*engine.config, *engine.strings);
    CreateScriptHost(engine);
}

void DestroyEngineCore() {
    qV_EngineServices& engine = qV_Engine();
    delete engine.facade;
    engine.facade = nullptr;
    g_facade = nullptr;
    // Without a facade nothing is written, the log included.
    if (engine.fileManager) engine.fileManager->SetSaveNames({}, {});
    // Script listeners leave the message bus (native listeners stay until the bus goes).
    if (engine.mediator) engine.mediator->RemoveScriptListeners();
    // Scene.
    delete engine.scene;
    engine.scene = nullptr;
    DropGameContent(engine);
    engine.config.reset();
    // Message bus: unpublished first, so native listeners destroyed later skip it.
    qV_Mediator* bus = engine.mediator;
    engine.mediator = nullptr;
    delete bus;
    delete engine.strings;
    engine.strings = nullptr;
    delete engine.soundHub;
    engine.soundHub = nullptr;
    if (engine.fileManager) {
        SetLogSink(std::move(g_sinkBeforeFileLog));
        g_sinkBeforeFileLog = nullptr;
        delete engine.fileManager;
        engine.fileManager = nullptr;
    }
    delete engine.resHub;
    engine.resHub = nullptr;
    // Font library handle.
    g_fontLibrary.reset();
}
