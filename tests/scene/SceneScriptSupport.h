/*
 * Fixture that starts the message, scene and script services through a scope object and takes the
 * mediator, scene and script hub from the engine. Run asserts that a Lua chunk succeeds, while
 * Number, Text and Truth prefix an expression with "return" and convert its value. Input and Frame
 * drive the scene directly, and Frame runs the hub's deferred calls before a Process step.
 */
#pragma once

#include "scene/SceneTestSupport.h"

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The real script host with the whole script interface, over a fresh scene:
// tests drive the scene from Lua as game content does.
class SceneScriptTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services.Ok()); }

    void Run(const std::string& code) { ASSERT_TRUE(hub->RunString(code)) << code; }
    qV_DataPtr Eval(const std::string& code) { return hub->Evaluate(code); }
    float Number(const std::string& expression) { return Eval("return " + expression)->GetFloat(); }
    std::string Text(const std::string& expression) { return Eval("return " + expression)->GetString(); }
    bool Truth(const std::string& expression) { return Eval("return " + expression)->GetBool(); }

    void Input(int type, float x, float y) { scene->OnInput(PointerEvent(type, x, y)); }
    void Frame(float dt) {
        qV_FrameTime ft;
        ft.dt = dt;
        // Calls that scripts deferred run first, so their effects are part of the step that
        // follows.
        hub->RunDeferredCalls();
        scene->Process(ft);
    }

    // Declared before the other members, so the services exist before the mediator, scene and hub
    // are read from the engine; members initialise in declaration order.
    qV_EngineServicesScope services{Service_Messages | Service_Scene | Service_Scripts};
    qV_Mediator& mediator = *qV_Engine().mediator;
    qV_Scene* scene = qV_Engine().scene;
    qV_ScriptHub* hub = qV_Engine().scriptHub;
};
