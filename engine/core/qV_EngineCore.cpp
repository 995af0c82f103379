#include "engine/core/qV_EngineCore.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "platform/sdl/Quovix_Impl.h"

// Each service joins its numbered step when its subsystem lands; the order is
// what later steps rely on (the configuration needs the file manager, the
// script interface needs the scene, the facade reads the configuration).

bool CreateEngineCore() {
    qV_EngineServices& engine = qV_Engine();
    if (engine.facade) {
        Log("Error: the engine core exists already.");
        return false;
    }
    // 1. Font library handle (FreeType), for the text objects.
    // 2. Message bus: engine.mediator.
    // 3. Localized string table: engine.strings.
    // 4. Sound hub: engine.soundHub.
    // 5. File manager with its providers mounted: engine.fileManager; it also
    //    becomes the log sink.
    // 6. Resource hub: engine.resHub.
    // 7. Configuration, unless one exists already: engine.config from "assets/config".
    // 8. Scene with its roots "qv_origin" and "qv_storage": engine.scene.
    // 9. Script host (engine.scriptHub), then the script interface, then the
    //    message ids published to the scripts.
    // 10. Object kinds in the type registry: "obj", "spr", "partsys", "text",
    //     "video", "grid", "timer", "anim".
    // 11. String files named by the configuration's "Quovix.strings" array, in order.
    // 12. The facade; its construction reads the publisher and game names and
    //     creates the cursor manager.
    engine.facade = new Quovix_Impl();
    return true;
}

void DestroyEngineCore() {
    qV_EngineServices& engine = qV_Engine();
    delete engine.facade;
    engine.facade = nullptr;
    // Script listeners leave the message bus (native listeners stay until the bus goes).
    // Scene.
    // Script host: shut down, then deleted.
    // Sound hub: stop every sound at once (fade 0).
    // Resource hub: emptied.
    // Localized string table: emptied.
    // Configuration: engine.config.reset().
    // Message bus.
    // Localized string table.
    // Sound hub.
    // File manager.
    // Resource hub.
    // Font library handle.
}
