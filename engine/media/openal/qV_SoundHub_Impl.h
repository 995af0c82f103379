#pragma once
// The sound hub on OpenAL Soft: opens sounds from the file manager, runs
// silent without an output, and watches the devices so that a new one (a
// headset plugged in) or a lost one restarts the output and every sound goes
// on from its saved position.

#include "engine/media/openal/qV_AlOutput.h"
#include "engine/media/qV_SoundHub.h"

#include <functional>

class qV_SoundHub_Impl : public qV_SoundHub {
  public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<double()>;
    // Frames between two looks at the device list.
    static constexpr int kDeviceWatchInterval = 101;

    qV_SoundHub_Impl();
    explicit qV_SoundHub_Impl(Clock clock);
    ~qV_SoundHub_Impl() override;

    void StartOutput() override;
    void Play(const std::string& file, const std::string& tag, bool loop, bool flag, float fadeIn) override;
    void Process(float dt) override;

    bool HasOutput() const { return output.IsOpen(); }
    // From now on the output is a loopback device that mixes only when
    // RenderOutput asks, so tests hear fades on their own clock.
    void UseLoopbackOutput() { loopback_ = true; }
    bool RenderOutput(int16_t* out, int frames) { return output.Render(out, frames); }
    double Now() const { return clock_(); }
    // Device seam: the device list and whether our device is still there.
    virtual qV_AudioDevices QueryDevices() { return qV_AlOutput::QueryDevices(); }
    virtual bool IsOutputConnected() const { return output.IsConnected(); }
    // One look at the devices (Process does it every kDeviceWatchInterval frames).
    void WatchDevices();

  private:
    bool OpenOutput();
    void Restart();

    Clock clock_;
    qV_AlOutput output;
    int watchCounter = 0;
    int knownDeviceCount = 0;
    bool restarted = false;
    bool loopback_ = false;
};
