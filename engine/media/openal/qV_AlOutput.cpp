#include "engine/media/openal/qV_AlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/core/Log.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr ALCint kOutputRate = 44100;

// OpenAL Soft and the libraries under it (ALSA, PulseAudio) print their own
// lines straight to stderr while they look for a device: nine of them at
// every start on a machine without a sound card, all into a saver daemon's
// log. While a device is opened or listed they go nowhere, unless the log
// itself goes to stderr (a developer looking at a sound problem). A failure
// is still logged, by the sound hub.
class QuietLibraryOutput {
  public:
    QuietLibraryOutput() {
        if (IsLogMirroredToStderr()) return;
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) Restore();
        if (null >= 0) close(null);
    }
    ~QuietLibraryOutput() { Restore(); }
    QuietLibraryOutput(const QuietLibraryOutput&) = delete;
    QuietLibraryOutput& operator=(const QuietLibraryOutput&) = delete;

  private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
};
} // namespace

qV_AlOutput::~qV_AlOutput() {
    Close();
}

bool qV_AlOutput::Open(int& errorCode) {
    Close();
    errorCode = 0;
    const QuietLibraryOutput quiet;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        errorCode = alcGetError(nullptr);
        if (errorCode == ALC_NO_ERROR) errorCode = ALC_INVALID_DEVICE;
        return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, kOutputRate, 0};
    return Start(device, attributes, errorCode);
}

bool qV_AlOutput::Start(void* openedDevice, const int* attributes, int& errorCode) {
    auto* device = static_cast<ALCdevice*>(openedDevice);
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        errorCode = alcGetError(device);
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    errorCode = 0;
    device_ = device;
    context_ = context;
    return true;
}

bool qV_AlOutput::OpenLoopback(int& errorCode) {
    Close();
    errorCode = ALC_INVALID_DEVICE;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return false;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 kOutputRate,
                                 0};
    loopback_ = Start(device, attributes, errorCode);
    return loopback_;
}

bool qV_AlOutput::Render(int16_t* out, int frames) {
    if (!loopback_ || !device_ || frames <= 0) return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(static_cast<ALCdevice*>(device_), "alcRenderSamplesSOFT"));
    if (!render) return false;
    render(static_cast<ALCdevice*>(device_), out, frames);
    return true;
}

void qV_AlOutput::Close() {
    if (context_) {
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(static_cast<ALCdevice*>(device_));
        device_ = nullptr;
    }
    loopback_ = false;
}

bool qV_AlOutput::IsConnected() const {
    auto* device = static_cast<ALCdevice*>(device_);
    if (!device) return false;
    if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
}

qV_AudioDevices qV_AlOutput::QueryDevices() {
    qV_AudioDevices devices;
    const QuietLibraryOutput quiet;
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    // A list of names, each ended by a zero, the list by an empty name.
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1)
        ++devices.count;
    const ALCchar* preferred =
        alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
    devices.defaultEnabled = devices.count > 0 && preferred && *preferred;
    return devices;
}
