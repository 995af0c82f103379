#pragma once

// The engine's bus, a scene and the script host with the whole qv.* interface,
// published as the engine's services for one fuzz input, silenced and with
// every script limit on.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_Mediator.h"
#include "engine/script/qV_ScriptHub.h"

#include <cstddef>
#include <memory>

class FuzzScriptHost {
  public:
    FuzzScriptHost() {
        static const bool quiet = [] {
            SetLogSink([](std::string_view) {});
            return true;
        }();
        (void)quiet;
        qV_Engine().mediator = &mediator;
        scene = std::make_unique<qV_Scene>();
        qV_Engine().scene = scene.get();
        hub = std::make_unique<qV_ScriptHub>();
        qV_Engine().scriptHub = hub.get();
        RegisterScriptApi(*hub);
        ExportMessageNames(*hub);
        // Pattern matching backtracks inside C, where no limit reaches it.
        hub->EnableSandbox();
        hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{32} << 20));
        hub->SetInstructionLimit(200000);
        hub->SetTimeLimit(1.0);
    }
    ~FuzzScriptHost() {
        scene.reset();
        qV_Engine().scene = nullptr;
        mediator.RemoveScriptListeners();
        qV_Engine().scriptHub = nullptr;
        hub.reset();
        qV_Engine().mediator = nullptr;
    }
    FuzzScriptHost(const FuzzScriptHost&) = delete;
    FuzzScriptHost& operator=(const FuzzScriptHost&) = delete;

    qV_Mediator mediator;
    std::unique_ptr<qV_Scene> scene;
    std::unique_ptr<qV_ScriptHub> hub;
};
