/*
 * The "timer" kind reads and writes its four properties through one field table and counts down
 * each frame until it calls its end trigger. With "infinite" set, it counts up instead and never
 * calls the trigger.
 */
#include "engine/scene/qV_TimerObj.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_FrameTime.h"
#include "engine/scene/qV_FieldTable.h"
#include "engine/scene/qV_SceneCallbacks.h"

namespace {

const qV_Field<qV_TimerObj> kFields[] = {
    qV_PlainField<qV_TimerObj>(
        "time", [](qV_TimerObj& t) -> auto& { return t.time; },
        "Seconds until endtrig runs; counts down while playing."),
    qV_PlainField<qV_TimerObj>(
        "playing", [](qV_TimerObj& t) -> auto& { return t.playing; },
        "Whether the timer counts down; set true to start it (set time again to re-arm it)."),
    qV_PlainField<qV_TimerObj>(
        "infinite", [](qV_TimerObj& t) -> auto& { return t.infinite; },
        "true: the timer never ends by itself."),
    qV_PlainField<qV_TimerObj>(
        "endtrig", [](qV_TimerObj& t) -> auto& { return t.endtrig; },
        "Called as endtrig({sender = name}) when time runs out; a function or a line "
        "of code such as \"scr.OnTick()\"."),
};

} // namespace

void qV_TimerObj::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    qV_ReadFields<qV_TimerObj>(kFields, table, *this);
}

void qV_TimerObj::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    qV_WriteFields<qV_TimerObj>(kFields, table, *this);
}

// endtrig is left as it is.
void qV_TimerObj::ResetDefaults() {
    qV_Object::ResetDefaults();
    time = 0;
    infinite = false;
    playing = false;
}

void qV_TimerObj::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    const float dt = frameTime.dt;
    // The base update runs even when the timer is stopped; a stopped or destroyed timer keeps its
    // time.
    if (!playing || IsDestroyed()) return;
    if (infinite) {
        // Counting up: time shows the seconds played, and endtrig never runs.
        time += dt;
        return;
    }
    time -= dt;
    // The overshoot is dropped: 0.05 s left with a 0.1 s frame gives -0.05, stored as 0. playing
    // is cleared before the call, so the handler can re-arm the timer by setting time and playing
    // again.
    if (time <= 0) {
        time = 0;
        playing = false;
        CallSceneHandler(endtrig, name);
    }
}

std::span<const qV_PropertyDoc> qV_TimerObj::PropertyDocs() {
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs<qV_TimerObj>(kFields);
    return docs;
}
