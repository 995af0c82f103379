#pragma once

// The engine's bus, a scene and the script host with the whole qv.* interface,
// made by the engine core's own sequence for one fuzz input, silenced and with
// every script limit on.

#include "engine/boot/qV_EngineCore.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>

class FuzzScriptHost {
  public:
    FuzzScriptHost() {
        QuietFuzzLog();
        // No output, no collector control (pattern matching counts its steps
        // and stays: a backtracking pattern gives up within the time limit).
        hub->EnableSandbox();
        hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{32} << 20));
        hub->SetInstructionLimit(200000);
        hub->SetTimeLimit(1.0);
    }
    FuzzScriptHost(const FuzzScriptHost&) = delete;
    FuzzScriptHost& operator=(const FuzzScriptHost&) = delete;

    qV_EngineServicesScope services{Service_Messages | Service_Scene | Service_Scripts | Service_Types};
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    qV_Scene* scene = qV_Engine().scene;
};
