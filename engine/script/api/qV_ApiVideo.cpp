// qv.obj.vid: playback of "video" objects.

#include "engine/media/qV_Video.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::Arg;

// The video named by argument 1 when its type name is exactly "video" and it
// has a decoder; nothing otherwise.
qV_Video* VideoArg(const qV_DataArray& args) {
    // With no arguments there is no name to look up, so the call returns before Arg reads index 0.
    if (args.Size() == 0) return nullptr;
    qV_Object* object = FindObject(Arg(args, 0).GetString());
    // Unlike the particle-system prefix test, the type name must equal "video" exactly.
    if (!object || object->GetTypeName() != "video") return nullptr;
    auto* video = dynamic_cast<qV_Video*>(object);
    // A video without a decoder counts as not found, so Play, Stop and Pause on it do nothing.
    return video && video->GetDecoder() ? video : nullptr;
}

void VidPlay(const qV_DataArray& args, void*, qV_DataArray&) {
    // The callback argument is optional and is passed to Play as CallbackArg reads it.
    if (qV_Video* video = VideoArg(args)) video->Play(qv_api::CallbackArg(args, 1));
}

void VidStop(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_Video* video = VideoArg(args)) video->Stop();
}

void VidPause(const qV_DataArray& args, void*, qV_DataArray&) {
    // Any value above 0 pauses and 0 or below resumes, so 2 pauses here, while PartSysPause needs
    // exactly 1.
    if (qV_Video* video = VideoArg(args)) video->Pause(Arg(args, 1).GetInt() > 0);
}

} // namespace

void RegisterVideoApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.obj.vid.Play; VidPlay", VidPlay,
                         {"name: string; callback: function or code text (optional)", "none",
                          "Plays a \"video\" object from its start; callback(sender) at the end.", "none"});
    hub.RegisterFunction("qv.obj.vid.Stop; VidStop", VidStop,
                         {"name: string", "none", "Stops the video.", "none"});
    hub.RegisterFunction(
        "qv.obj.vid.Pause; VidPause", VidPause,
        {"name: string; pause: 0/1", "none", "Pauses (1) or resumes (0) the video.", "none"});
}
