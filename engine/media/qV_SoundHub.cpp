/*
 * Keeps the sound list and the tag volumes. Adopt appends sounds, and the tag operations walk the
 * list comparing tags. Process advances each sound and erases those that reached Finished.
 */
#include "engine/media/qV_SoundHub.h"

qV_SoundHub::~qV_SoundHub() = default;

void qV_SoundHub::Adopt(std::unique_ptr<qV_Sound> sound) {
    if (pausedAll) sound->SetPaused(true);
    sounds.push_back(std::move(sound));
}

// A zero fade finishes sounds at once, but they stay listed until the next Process erases them.
void qV_SoundHub::Stop(const std::string& tag, float fadeOut) {
    for (auto& sound : sounds)
        if (sound->GetTag() == tag) sound->Stop(fadeOut);
}

void qV_SoundHub::SetTagVolume(const std::string& tag, float volume) {
    bool stored = false;
    for (Category& category : categories) {
        if (category.tag == tag) {
            category.volume = volume;
            stored = true;
            break;
        }
    }
    if (!stored) categories.push_back({tag, volume});
    for (auto& sound : sounds)
        if (sound->GetTag() == tag) sound->SetVolume(volume);
}

float qV_SoundHub::GetTagVolume(const std::string& tag) {
    for (const Category& category : categories)
        if (category.tag == tag) return category.volume;
    categories.push_back({tag, 1.0f});
    return 1.0f;
}

void qV_SoundHub::StopTag(const std::string& tag) {
    Stop(tag, 0.0f);
}

void qV_SoundHub::StopAll(float fadeOut) {
    for (auto& sound : sounds)
        sound->Stop(fadeOut);
    // Sounds adopted after this start unpaused.
    pausedAll = false;
}

void qV_SoundHub::Pause(const std::string& tag, bool pause) {
    for (auto& sound : sounds) {
        if (sound->GetTag() == tag) {
            // Disabling it makes PauseAll skip this sound, so a later PauseAll(false) does not
            // resume it.
            sound->SetEnabled(!pause);
            sound->SetPaused(pause);
            return;
        }
    }
}

void qV_SoundHub::PauseAll(bool pause) {
    pausedAll = pause;
    for (auto& sound : sounds)
        if (sound->IsEnabled()) sound->SetPaused(pause);
}

void qV_SoundHub::Process(float dt) {
    // i advances only when nothing was erased, so the sound that shifts into slot i is still
    // processed this pass.
    for (size_t i = 0; i < sounds.size();) {
        sounds[i]->Process(dt);
        if (sounds[i]->GetState() == qV_SoundState::Finished)
            sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool qV_SoundHub::IsPlaying(const std::string& tag) const {
    for (const auto& sound : sounds)
        if (sound->GetTag() == tag && sound->GetState() == qV_SoundState::Playing && sound->IsEnabled())
            return true;
    return false;
}

void qV_SoundHub::Clear() {
    // Each sound is released before clear destroys it.
    StopAll(0.0f);
    sounds.clear();
}
