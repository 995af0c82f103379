// qv.snd: sounds played from a file path without extension and addressed
// afterwards by their tag.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/media/qV_SoundHub.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// The hub is read on every call rather than cached, so each function below copes with it being
// null at that moment.
qV_SoundHub* Sounds() {
    return qV_Engine().soundHub;
}

void SndPlay(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_SoundHub* sounds = Sounds();
    // Without a sound hub the call returns silently, before the name check, so no error is logged
    // then.
    if (!sounds) return;
    // Only the file name is checked; tag, loop, flag and fade-in fall back to the defaults of
    // their argument helpers.
    if (!qv_api::HasArg(args, 0)) {
        Log("Error: qv.snd.Play (SndPlay) needs a file name");
        return;
    }
    // The fade-in is the fifth argument and defaults to 0 seconds.
    sounds->Play(qv_api::StringArg(args, 0), qv_api::StringArg(args, 1), qv_api::BoolArg(args, 2),
                 qv_api::BoolArg(args, 3), qv_api::FloatArg(args, 4, 0.0f));
}

void SndStop(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_SoundHub* sounds = Sounds())
        sounds->Stop(qv_api::StringArg(args, 0), qv_api::FloatArg(args, 1, 0.0f));
}

void SndPause(const qV_DataArray& args, void*, qV_DataArray&) {
    // Pause defaults to true, so SndPause("tag") pauses and SndPause("tag", false) resumes.
    if (qV_SoundHub* sounds = Sounds())
        sounds->Pause(qv_api::StringArg(args, 0), qv_api::BoolArg(args, 1, true));
}

void SndIsPlaying(const qV_DataArray& args, void*, qV_DataArray& results) {
    const qV_SoundHub* sounds = Sounds();
    // Exactly one bool is pushed every time, false when there is no sound hub, so a script always
    // gets a result.
    qv_api::PushBool(results, sounds && sounds->IsPlaying(qv_api::StringArg(args, 0)));
}

void SndPauseAll(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_SoundHub* sounds = Sounds();
    // With no argument nothing happens at all, rather than BoolArg supplying a default.
    if (sounds && qv_api::HasArg(args, 0)) sounds->PauseAll(qv_api::BoolArg(args, 0));
}

} // namespace

void RegisterSndApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.snd.Play; SndPlay", SndPlay,
        {"file: string (no extension); tag: string; loop: bool; flag: bool; fadein: number (optional, "
         "seconds)",
         "none", "Plays file.ogg under the tag.",
         "\"Error: qv.snd.Play (SndPlay) needs a file name\"; a missing file names the paths tried"});
    hub.RegisterFunction(
        "qv.snd.Stop; SndStop", SndStop,
        {"tag: string; fadeout: number (optional, seconds)", "none", "Stops the sounds of the tag.", "none"});
    // This entry and the next register a single dotted name without the "; " second name the
    // others carry.
    hub.RegisterFunction("qv.snd.SndPause", SndPause,
                         {"tag: string; pause: bool (optional, default true)", "none",
                          "Pauses or resumes the sounds of the tag.", "none"});
    hub.RegisterFunction("qv.snd.SndIsPlaying", SndIsPlaying,
                         {"tag: string", "bool", "Whether a sound of the tag is playing.", "none"});
    hub.RegisterFunction("qv.snd.PauseAll; SndPauseAll", SndPauseAll,
                         {"pause: bool", "none", "Pauses or resumes every sound.", "none"});
}
