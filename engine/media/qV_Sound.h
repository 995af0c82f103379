#pragma once
// One playing sound: a tag scripts address it by, a volume with linear
// fades, and pause state. The audio back end (qV_Sound_Impl) adds the
// decoder and the output channel.

#include <cstdint>
#include <string>

// Sound states.
namespace qV_SoundState {
constexpr int32_t Created = 0;
constexpr int32_t FadingIn = 1;
constexpr int32_t Playing = 2;
constexpr int32_t FadingOut = 3;
constexpr int32_t Finished = 4;
} // namespace qV_SoundState

class qV_Sound {
  public:
    qV_Sound(std::string file, std::string tag) : tag(std::move(tag)), file(std::move(file)) {}
    virtual ~qV_Sound() = default;
    qV_Sound(const qV_Sound&) = delete;
    qV_Sound& operator=(const qV_Sound&) = delete;

    virtual void Finish() { state = qV_SoundState::Finished; }
    // Target and current volume at once; an ongoing fade goes on from v.
    virtual void SetVolume(float v);
    virtual void Play(bool loop, float fadeIn) = 0;
    // 0: stops at once; otherwise fades out over fadeOut seconds, then stops.
    virtual void Stop(float fadeOut);
    virtual void SetPaused(bool p) { paused = p; }
    virtual void SetEnabled(bool e) { enabled = e; }
    // The fade step (skipped while paused or not enabled).
    virtual void Process(float dt);
    virtual void Release() {}
    virtual void UpdateVolume(float v) = 0;

    const std::string& GetTag() const { return tag; }
    const std::string& GetFile() const { return file; }
    int32_t GetState() const { return state; }
    bool IsPaused() const { return paused; }
    bool IsEnabled() const { return enabled; }
    bool IsLooping() const { return loop; }
    float GetCurrentVolume() const { return current; }
    float GetTargetVolume() const { return target; }

  protected:
    // Starts the fade-in (or full volume) of a sound that began to play.
    void BeginFadeIn(float fadeIn);

    bool loop = false;
    std::string tag;
    std::string file; // without extension
    float target = 1.0f;
    float current = 1.0f;
    float rate = 0.0f; // volume units per second
    int32_t state = qV_SoundState::Created;
    bool paused = false;
    bool enabled = true;
};
