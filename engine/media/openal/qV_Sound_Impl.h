#pragma once
// A sound on OpenAL: one source fed by a queue of buffers that Process
// refills from the Ogg decoder, so music is never decoded whole.

#include "engine/media/qV_Sound.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class qV_OggDecoder;
class qV_SoundHub_Impl;

class qV_Sound_Impl : public qV_Sound {
  public:
    static constexpr int kBufferCount = 4;
    static constexpr size_t kBufferFrames = 8192; // about 0.19 s at 44100 Hz

    qV_Sound_Impl(qV_SoundHub_Impl& hub, std::string file, std::string tag, bool flag);
    ~qV_Sound_Impl() override;

    void Play(bool loop, float fadeIn) override;
    void SetPaused(bool p) override;
    void Process(float dt) override;
    void Release() override;
    void UpdateVolume(float v) override;

    // Byte position (PCM frames x frame size) of what is heard now; -1
    // without a stream.
    int64_t GetPosition() const;
    [[nodiscard]] bool SetPosition(int64_t bytes);
    bool HasStream() const { return source != 0; }
    bool GetFlag() const { return flag; }

    // Device restart: let go of the output, answering the position to go
    // on from; later open again with it restored on the next Process.
    int64_t Detach();
    void Reopen(int64_t position);

  private:
    struct Queued {
        int64_t startFrame = 0;
        int64_t frames = 0;
    };
    bool Open();
    void StartFill();
    bool FillAndQueue(unsigned buffer);
    void Refill();
    bool IsChannelActive() const;
    void ClearQueue();

    qV_SoundHub_Impl& hub;
    bool flag = false;
    std::unique_ptr<qV_OggDecoder> decoder;
    unsigned source = 0;
    std::array<unsigned, kBufferCount> buffers{};
    std::deque<Queued> queued;
    std::vector<char> pcm;
    bool decoderEnded = false;
    int64_t savedPosition = 0;
    bool restorePending = false;
    double lastSaveMs = 0.0;
};
