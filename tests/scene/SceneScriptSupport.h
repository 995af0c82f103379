#pragma once

#include "scene/SceneTestSupport.h"

#include "engine/core/Quovix.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_Mediator.h"
#include "engine/script/qV_ScriptHub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The real script host with the whole script interface, over a fresh scene:
// tests drive the scene from Lua as game content does.
class SceneScriptTest : public ::testing::Test {
  protected:
    SceneScriptTest() {
        qV_Engine().mediator = &mediator;
        scene = std::make_unique<qV_Scene>();
        qV_Engine().scene = scene.get();
        hub = std::make_unique<qV_ScriptHub>();
        qV_Engine().scriptHub = hub.get();
        RegisterScriptApi(*hub);
        ExportMessageNames(*hub);
    }
    ~SceneScriptTest() override {
        scene.reset();
        qV_Engine().scene = nullptr;
        mediator.RemoveScriptListeners();
        qV_Engine().scriptHub = nullptr;
        hub.reset();
        qV_Engine().mediator = nullptr;
    }

    void Run(const std::string& code) { ASSERT_TRUE(hub->RunString(code)) << code; }
    qV_DataPtr Eval(const std::string& code) { return hub->Evaluate(code); }
    float Number(const std::string& expression) { return Eval("return " + expression)->GetFloat(); }
    std::string Text(const std::string& expression) { return Eval("return " + expression)->GetString(); }
    bool Truth(const std::string& expression) { return Eval("return " + expression)->GetBool(); }

    void Input(int type, float x, float y) { scene->OnInput(PointerEvent(type, x, y)); }
    void Frame(float dt) {
        qV_FrameTime ft;
        ft.dt = dt;
        hub->RunDeferredCalls();
        scene->Process(ft);
    }

    qV_Mediator mediator;
    std::unique_ptr<qV_Scene> scene;
    std::unique_ptr<qV_ScriptHub> hub;
};
