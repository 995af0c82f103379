// qv.obj.ps: playback of "partsys" objects.

#include "engine/particles/qV_ParticleSystem.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::Arg;

// The engine of the particle system named by argument 1 when the object
// passes the kind check and has one; nothing otherwise.
qV_PartSysImpl* EngineArg(const qV_DataArray& args) {
    // With no arguments there is no name to look up, so the call returns before Arg reads index 0.
    if (args.Size() == 0) return nullptr;
    qV_Object* object = FindObject(Arg(args, 0).GetString());
    // rfind at position 0 matches only a prefix, so "partsys" and "partsys_fire" pass while
    // "mypartsys" fails; the dynamic_cast below still rejects a matching object that is not a
    // qV_ParticleSystem.
    if (!object || object->GetTypeName().rfind("partsys", 0) != 0) return nullptr;
    auto* system = dynamic_cast<qV_ParticleSystem*>(object);
    return system ? system->GetImpl() : nullptr;
}

void PartSysSetMaskObj(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_PartSysImpl* engine = EngineArg(args);
    // The mask is looked up only when a second argument exists; a missing name or an unknown
    // object leaves it null, and the whole call then does nothing.
    qV_Object* mask = args.Size() > 1 ? FindObject(qv_api::StringArg(args, 1)) : nullptr;
    if (!engine || !mask) return;
    // The flag defaults to true when absent and is passed on as the integer 1 or 0.
    engine->SetMask(mask, qv_api::BoolArg(args, 2, true) ? 1 : 0);
}

void PartSysStart(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_PartSysImpl* engine = EngineArg(args)) engine->Start();
}

// Only a flag of exactly 1 counts as true.
void PartSysPause(const qV_DataArray& args, void*, qV_DataArray&) {
    // A pause argument of 2 or -1 therefore resumes rather than pauses.
    if (qV_PartSysImpl* engine = EngineArg(args)) engine->SetPaused(qv_api::IntArg(args, 1) == 1);
}

void PartSysStop(const qV_DataArray& args, void*, qV_DataArray&) {
    // Stop gets true only for an argument of exactly 1; 0, 2 or -1 all give false.
    if (qV_PartSysImpl* engine = EngineArg(args)) engine->Stop(qv_api::IntArg(args, 1) == 1);
}

void PartSysRestart(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_PartSysImpl* engine = EngineArg(args)) {
        // Stop(true) is the call PartSysStop makes for a flag of 1, so Start begins from an
        // emptied system instead of one whose particles are still fading.
        engine->Stop(true);
        engine->Start();
    }
}

} // namespace

// Each entry passes a name string, the function and four texts read as arguments, result,
// description and logged errors.
void RegisterPartSysApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.obj.ps.SetMaskObj; PartSysSetMaskObj", PartSysSetMaskObj,
                         {"name: string; mask: string; on: bool (optional, default true)", "none",
                          "Emits particles only where the mask object's picture is opaque.", "none"});
    hub.RegisterFunction("qv.obj.ps.Start; PartSysStart", PartSysStart,
                         {"name: string", "none", "Starts emitting.", "none"});
    hub.RegisterFunction(
        "qv.obj.ps.Pause; PartSysPause", PartSysPause,
        {"name: string; pause: 0/1", "none", "Pauses (exactly 1) or resumes the particle system.", "none"});
    hub.RegisterFunction(
        "qv.obj.ps.Stop; PartSysStop", PartSysStop,
        {"name: string; now: 0/1", "none",
         "Stops emitting; with 1 the living particles vanish at once, otherwise they fade out.", "none"});
    hub.RegisterFunction("qv.obj.ps.Restart; PartSysRestart", PartSysRestart,
                         {"name: string", "none", "Clears all particles and starts again.", "none"});
}
