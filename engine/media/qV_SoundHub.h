#pragma once
// The sound hub: every playing sound in start order, and the tags' volumes
// (tags double as volume categories). The audio back end, qV_SoundHub_Impl,
// opens the files and the output.

#include "engine/media/qV_Sound.h"

#include <memory>
#include <string>
#include <vector>

class qV_SoundHub {
  public:
    qV_SoundHub() = default;
    virtual ~qV_SoundHub();
    qV_SoundHub(const qV_SoundHub&) = delete;
    qV_SoundHub& operator=(const qV_SoundHub&) = delete;

    // Opens the audio output (once the window exists); the base has none.
    virtual void StartOutput() {}
    // Plays file + ".ogg" under tag at the tag's volume.
    virtual void Play(const std::string& file, const std::string& tag, bool loop, bool flag,
                      float fadeIn) = 0;
    virtual void Stop(const std::string& tag, float fadeOut);
    // Stores the tag's volume and applies it to every sound with the tag.
    virtual void SetTagVolume(const std::string& tag, float volume);
    // The stored volume; a new tag is stored with 1.
    virtual float GetTagVolume(const std::string& tag);
    virtual void StopTag(const std::string& tag);
    virtual void StopAll(float fadeOut);
    // Only the first sound with the tag.
    virtual void Pause(const std::string& tag, bool pause);
    virtual void PauseAll(bool pause);
    // Advances every sound; finished ones are destroyed at once.
    virtual void Process(float dt);
    // True when a sound with the tag plays at full fade (state 2) and is enabled.
    virtual bool IsPlaying(const std::string& tag) const;
    virtual void Reserved() {}
    virtual void Clear();

    bool IsPausedAll() const { return pausedAll; }
    size_t GetSoundCount() const { return sounds.size(); }
    const qV_Sound& GetSound(size_t index) const { return *sounds[index]; }

  protected:
    // Appends a sound that has begun to play, paused when everything is.
    void Adopt(std::unique_ptr<qV_Sound> sound);

    struct Category {
        std::string tag;
        float volume = 1.0f;
    };
    std::vector<Category> categories;
    std::vector<std::unique_ptr<qV_Sound>> sounds; // start order
    bool pausedAll = false;
};
