// qv.obj.anim: playback of "anim" objects.

#include "engine/anim/qV_Animation.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::Arg;

// The animation named by argument 1 when it passes the kind check and has
// content; nothing otherwise.
qV_Animation* AnimArg(const qV_DataArray& args) {
    // With no arguments nothing is looked up.
    if (args.Size() == 0) return nullptr;
    qV_Object* object = FindObject(Arg(args, 0).GetString());
    // rfind at position 0 is a prefix test, so any kind whose name begins with "anim" passes; the
    // dynamic_cast must still succeed.
    if (!object || object->GetTypeName().rfind("anim", 0) != 0) return nullptr;
    auto* anim = dynamic_cast<qV_Animation*>(object);
    // An animation without content counts as missing, so every binding below can call GetImpl
    // without checking it.
    return anim && anim->GetImpl() ? anim : nullptr;
}

// An unknown or non-animation name makes any of these calls do nothing, and none of them returns a
// result.
void AnimPlay(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_Animation* anim = AnimArg(args))
        anim->PlayFunction(qv_api::StringArg(args, 1), qv_api::CallbackArg(args, 2));
}

void AnimStop(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_Animation* anim = AnimArg(args)) anim->GetImpl()->Stop();
}

void AnimPause(const qV_DataArray& args, void*, qV_DataArray&) {
    // Any positive value pauses; zero or a negative value resumes.
    if (qV_Animation* anim = AnimArg(args)) anim->GetImpl()->SetPaused(Arg(args, 1).GetInt() > 0);
}

void AnimAttachChildToObj(const qV_DataArray& args, void*, qV_DataArray&) {
    // Argument 2 names the object to attach, argument 3 the part of the animation.
    if (qV_Animation* anim = AnimArg(args))
        anim->GetImpl()->AttachChildToObj(qv_api::StringArg(args, 1), qv_api::StringArg(args, 2));
}

} // namespace

void RegisterAnimApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.obj.anim.Play; AnimPlay", AnimPlay,
                         {"name: string; sequence: string; callback: function or code text (optional)",
                          "none", "Plays a sequence of an \"anim\" object; callback(sender) runs at its end.",
                          "none"});
    hub.RegisterFunction("qv.obj.anim.Stop; AnimStop", AnimStop,
                         {"name: string", "none", "Stops the animation.", "none"});
    hub.RegisterFunction(
        "qv.obj.anim.Pause; AnimPause", AnimPause,
        {"name: string; pause: 0/1", "none", "Pauses (1) or resumes (0) the animation.", "none"});
    hub.RegisterFunction(
        "qv.obj.anim.AttachChildToObj; AnimAttachChildToObj", AnimAttachChildToObj,
        {"name: string; child: string; part: string", "none",
         "Attaches an object to a named part of a complex animation so that it moves with it.", "none"});
}
