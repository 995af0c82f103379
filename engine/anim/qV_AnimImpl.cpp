/*
 * Shared base of the animation kinds. It keeps a playing flag, the current function name and an
 * end trigger, and exposes them to scripts as the properties `playing`, `animfunc` and `endtrig`.
 */
#include "engine/anim/qV_AnimImpl.h"

#include "engine/anim/qV_Animation.h"
#include "engine/scene/qV_SceneCallbacks.h"

void qV_AnimImpl::SetProperties(const qV_DataTable& table) {
    std::string function;
    // `animfunc` and `endtrig` are read before `playing`, so one table can switch the function and
    // start it at once. Setting the same name again does not trigger a change notice.
    if (table.ReadString("animfunc", function) && function != animFunc) {
        const std::string old = animFunc;
        animFunc = function;
        OnAnimFuncChanged(old, function);
    }
    qV_DataScriptFunction fn;
    if (table.ReadScriptFunction("endtrig", fn)) endTrigger = fn.GetHandle();
    bool play = false;
    if (table.ReadBool("playing", play)) {
        if (play)
            Play(animFunc, endTrigger);
        else
            Stop();
    }
}

void qV_AnimImpl::GetProperties(qV_DataTable& table) {
    table.SetBool("playing", playing);
    table.SetString("animfunc", animFunc);
    table.Set("endtrig", std::make_unique<qV_DataScriptFunction>(endTrigger));
}

void qV_AnimImpl::SetResource(std::shared_ptr<qV_Resource>) {}

qV_Object* qV_AnimImpl::HitTest(const qV_InputEvent&, qV_Object* hit, const qV_DrawParams&) {
    return hit;
}

void qV_AnimImpl::Play(const std::string& function, const qV_ScriptHandle& trigger) {
    playing = true;
    endTrigger = trigger;
    animFunc = function;
}

// Returns the new playing state, so unpausing sets the flag even if Play was never called.
bool qV_AnimImpl::SetPaused(bool paused) {
    playing = !paused;
    return playing;
}

void qV_AnimImpl::CallEndTrigger() {
    // The owner's name is copied: the script may delete the owner.
    const std::string sender = owner ? owner->GetName() : std::string();
    // The handle is copied so the call still has it if the handler frees the owner and this
    // animation with it.
    const qV_ScriptHandle trigger = endTrigger;
    CallSceneHandler(trigger, sender);
}
