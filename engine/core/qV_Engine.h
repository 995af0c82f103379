#pragma once

#include <memory>

class qV_Mediator;
class qV_StringTable;
class qV_SoundHub;
class qV_FileManager;
class qV_ResHub;
class qV_Config;
class qV_Scene;
class qV_ScriptHub;
class Quovix;
class qV_Cursor;

// The engine-wide services, one of each for the whole run. Only the engine
// core's creation and destruction sequences set and clear these pointers;
// every other piece of code reads them and copes with an absent service.
struct qV_EngineServices {
    qV_Mediator* mediator = nullptr;
    qV_StringTable* strings = nullptr;
    qV_SoundHub* soundHub = nullptr;
    qV_FileManager* fileManager = nullptr;
    qV_ResHub* resHub = nullptr;
    std::shared_ptr<qV_Config> config;
    qV_Scene* scene = nullptr;
    qV_ScriptHub* scriptHub = nullptr;
    Quovix* facade = nullptr; // the engine's contract, never its platform half
    qV_Cursor* cursor = nullptr;
};

qV_EngineServices& qV_Engine();

// The facade as services and script bindings see it: the engine's contract,
// never its platform half. Nothing while no facade exists.
inline Quovix* qV_Facade() {
    return qV_Engine().facade;
}
