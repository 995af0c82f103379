#pragma once
// The OpenAL output: the default device with its context, its connection
// state and the list of devices, for the sound hub's device watch.

#include <cstdint>
#include <string>

struct qV_AudioDevices {
    int count = 0;               // devices the library offers
    bool defaultEnabled = false; // a default device exists
};

class qV_AlOutput {
  public:
    qV_AlOutput() = default;
    ~qV_AlOutput();
    qV_AlOutput(const qV_AlOutput&) = delete;
    qV_AlOutput& operator=(const qV_AlOutput&) = delete;

    // Opens the default device at 44100 Hz and makes its context current;
    // false (and the library's error code in errorCode) when there is none.
    bool Open(int& errorCode);
    // Opens a loopback device instead (stereo, 16 bits, 44100 Hz): nothing is
    // played until Render mixes it, so the caller sets the pace of time.
    bool OpenLoopback(int& errorCode);
    // Mixes the next frames of a loopback output into out (interleaved left,
    // right); false for any other output.
    bool Render(int16_t* out, int frames);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }
    // False once the device has been unplugged or has failed.
    bool IsConnected() const;
    static qV_AudioDevices QueryDevices();

  private:
    // Makes the opened device's context current; closes the device when
    // that fails.
    bool Start(void* openedDevice, const int* attributes, int& errorCode);

    void* device_ = nullptr;  // ALCdevice*
    void* context_ = nullptr; // ALCcontext*
    bool loopback_ = false;
};
