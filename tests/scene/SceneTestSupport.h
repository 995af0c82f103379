#pragma once

#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/scene/qV_SceneCallbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A script handle that runs C++ instead of Lua, so scene tests can watch and
// react to handler calls without a script host.
class FakeScript : public qV_ScriptInterface {
  public:
    explicit FakeScript(std::function<void(const std::string& sender)> fn) : fn_(std::move(fn)) {}
    std::string GetSource() const override { return "fake"; }
    bool IsInvalid() const override { return !fn_; }
    void Run(const std::string& sender) const { fn_(sender); }

  private:
    std::function<void(const std::string&)> fn_;
};

// A pointer event as the window side makes them.
inline qV_InputEvent PointerEvent(int type, float x, float y) {
    qV_InputEvent e;
    e.type = type;
    e.code = qV_PointerCode;
    e.x = x;
    e.y = y;
    return e;
}

inline qV_ScriptHandle Fake(std::function<void(const std::string& sender)> fn) {
    return std::make_shared<FakeScript>(std::move(fn));
}

// One whole frame of the scene through the renderer, as the engine draws it.
inline void DrawSceneFrame(qV_Scene& scene, qV_Render& render) {
    render.BeginFrame();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    render.EndFrame();
}

// A fresh scene as the engine's scene, with handler calls going to FakeScript.
class SceneFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = std::make_unique<qV_Scene>();
        qV_Engine().scene = scene.get();
        previousRunner = SetSceneHandlerRunner([](const qV_ScriptHandle& fn, const std::string& sender) {
            if (auto* fake = dynamic_cast<FakeScript*>(fn.get())) fake->Run(sender);
        });
    }
    void TearDown() override {
        scene.reset();
        qV_Engine().scene = nullptr;
        SetSceneHandlerRunner(std::move(previousRunner));
    }

    // Handler that appends "what:sender" to the journal.
    qV_ScriptHandle Record(const std::string& what) {
        return Fake([this, what](const std::string& sender) { journal.push_back(what + ":" + sender); });
    }

    // An object of a registered type under parent (the visible root by default).
    qV_Object* Make(const std::string& name, const std::string& type = "obj", qV_Object* parent = nullptr) {
        qV_Object* o = CreateObjectOfType(type);
        o->SetName(name);
        (parent ? parent : scene->GetRoot())->AttachChild(o);
        return o;
    }

    // A plain object with an input rectangle, hit where it is.
    qV_Object* MakeBox(const std::string& name, float x, float y, float w, float h,
                       qV_Object* parent = nullptr) {
        qV_Object* o = Make(name, "obj", parent);
        o->inputRectSet = true;
        o->inputRect = {x, y, w, h};
        return o;
    }

    void Input(int type, float x, float y) { scene->OnInput(PointerEvent(type, x, y)); }
    void Frame(float dt = 1.0f / 60.0f) {
        qV_FrameTime ft;
        ft.dt = dt;
        scene->Process(ft);
    }

    std::unique_ptr<qV_Scene> scene;
    std::vector<std::string> journal;
    qV_SceneHandlerRunner previousRunner;
};
