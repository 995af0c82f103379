#include "engine/scene/qV_TimerObj.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_FrameTime.h"
#include "engine/scene/qV_SceneCallbacks.h"

void qV_TimerObj::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    table.ReadBool("infinite", infinite);
    qV_DataScriptFunction fn;
    if (table.ReadScriptFunction("endtrig", fn)) endtrig = fn.GetHandle();
    table.ReadBool("playing", playing);
    table.ReadFloat("time", time);
}

void qV_TimerObj::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    table.SetBool("infinite", infinite);
    table.Set("endtrig", std::make_unique<qV_DataScriptFunction>(endtrig));
    table.SetBool("playing", playing);
    table.SetFloat("time", time);
}

void qV_TimerObj::ResetDefaults() {
    qV_Object::ResetDefaults();
    time = 0;
    infinite = false;
    playing = false;
}

void qV_TimerObj::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    const float dt = frameTime.dt;
    if (!playing || IsDestroyed()) return;
    if (infinite) {
        time += dt;
        return;
    }
    time -= dt;
    if (time <= 0) {
        time = 0;
        playing = false;
        CallSceneHandler(endtrig, name);
    }
}

std::span<const qV_PropertyDoc> qV_TimerObj::PropertyDocs() {
    static const qV_PropertyDoc kDocs[] = {
        {"time", "Seconds until endtrig runs; counts down while playing."},
        {"playing", "Whether the timer counts down; set true to start it (set time again to re-arm it)."},
        {"infinite", "true: the timer never ends by itself."},
        {"endtrig", "Called as endtrig({sender = name}) when time runs out; a function or a line of code "
                    "such as \"scr.OnTick()\"."},
    };
    return kDocs;
}
