/*
 * Runs the OpenAL sound hub: StartOutput opens the device once, Play starts streaming sounds and
 * adopts them, and Process looks at the device list at a fixed frame interval. When WatchDevices
 * sees a device added or its own lost, Restart detaches every sound to a byte position, reopens
 * the output, reopens each sound there and resumes the playing or fading ones.
 */
#include "engine/media/openal/qV_SoundHub_Impl.h"
#include "engine/fs/qV_MissingFileText.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_Sound_Impl.h"

#include <chrono>

namespace {

double SteadyMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool EngineInTestMode() {
    const Quovix* engine = qV_Facade();
    return engine && engine->GetTestMode();
}

} // namespace

qV_SoundHub_Impl::qV_SoundHub_Impl() : qV_SoundHub_Impl(Clock(SteadyMilliseconds)) {}

// An empty clock falls back to the steady clock, so Now always has something to call.
qV_SoundHub_Impl::qV_SoundHub_Impl(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)) {}

qV_SoundHub_Impl::~qV_SoundHub_Impl() {
    // Sources go before the context that owns them.
    sounds.clear();
    output.Close();
}

bool qV_SoundHub_Impl::OpenOutput() {
    int error = 0;
    // The loopback flag is read on every open, so a restart keeps the kind of output chosen by
    // UseLoopbackOutput.
    if (loopback_ ? output.OpenLoopback(error) : output.Open(error)) return true;
    Log("qV_Sound_Impl::Init error code = %d", error);
    return false;
}

void qV_SoundHub_Impl::StartOutput() {
    if (output.IsOpen()) return;
    OpenOutput();
    // This count is the baseline WatchDevices compares against; it is taken even when opening
    // failed.
    knownDeviceCount = QueryDevices().count;
}

void qV_SoundHub_Impl::Play(const std::string& file, const std::string& tag, bool loop, bool flag,
                            float fadeIn) {
    // Test runs are silent: nothing is opened, nothing is logged.
    if (file.empty() || EngineInTestMode()) return;
    qV_FileManager* files = qV_Engine().fileManager;
    // The file is checked before the output, so a missing file is logged even when the engine runs
    // silent.
    if (!files || !files->Exists(file + ".ogg")) {
        Log("Error:: sound could not find \"%s\" file!%s", file.c_str(),
            qV_MissingFileText(file, {".ogg"}).c_str());
        return;
    }
    // Without an output the engine runs silent (logged once, at start).
    if (!output.IsOpen()) return;
    auto sound = std::make_unique<qV_Sound_Impl>(*this, file, tag, flag);
    sound->SetVolume(GetTagVolume(tag));
    sound->Play(loop, fadeIn);
    Adopt(std::move(sound));
}

void qV_SoundHub_Impl::Process(float dt) {
    qV_SoundHub::Process(dt);
    if (++watchCounter >= kDeviceWatchInterval) {
        watchCounter = 0;
        WatchDevices();
    }
}

void qV_SoundHub_Impl::WatchDevices() {
    const qV_AudioDevices devices = QueryDevices();
    // After a restart that leaves no devices or no default, the baseline follows the list, so a
    // later return counts as an addition.
    if (restarted && (!devices.defaultEnabled || devices.count == 0)) {
        knownDeviceCount = devices.count;
        restarted = false;
        Log("Device have DirectSound support: soundDevCount = %d", devices.count);
    }
    // A device was added (a headset plugged in), or ours is gone while
    // another can take over.
    const bool added = devices.count > knownDeviceCount;
    // A loss counts only while some device is still listed.
    const bool lost = output.IsOpen() && !IsOutputConnected() && devices.count > 0;
    if (devices.defaultEnabled && (added || lost)) {
        knownDeviceCount = devices.count;
        restarted = true;
        Log("DirectSound restart m_sounds.size() = %d", static_cast<int>(sounds.size()));
        Restart();
    } else if (devices.count < knownDeviceCount) {
        // A device went away: its return counts as an addition.
        knownDeviceCount = devices.count;
    }
}

void qV_SoundHub_Impl::Restart() {
    std::vector<int64_t> positions;
    positions.reserve(sounds.size());
    for (auto& sound : sounds)
        positions.push_back(static_cast<qV_Sound_Impl&>(*sound).Detach());
    output.Close();
    // When reopening fails the sounds stay released without a source, and qV_Sound_Impl::Process
    // finishes a sound that has none.
    if (!OpenOutput()) return;
    // positions[i] belongs to sounds[i]; nothing changes the list between the two loops.
    for (size_t i = 0; i < sounds.size(); ++i)
        static_cast<qV_Sound_Impl&>(*sounds[i]).Reopen(positions[i]);
    if (pausedAll) {
        PauseAll(true);
        return;
    }
    // Fading sounds go on too, so a device change never drops them midway.
    for (auto& sound : sounds) {
        const int32_t state = sound->GetState();
        // SetPaused(false) only clears the paused state here, because restorePending holds
        // playback back; the next Process seeks to the saved position and plays from there.
        if (sound->IsEnabled() && state >= qV_SoundState::FadingIn && state <= qV_SoundState::FadingOut)
            sound->SetPaused(false);
    }
}
