/*
 * Implements the base volume fades. SetVolume sets both volumes at once, while BeginFadeIn and
 * Stop set a per-second rate. Process then moves current toward target or toward zero, reports
 * each change through UpdateVolume, and calls Release once the state reaches Finished.
 */
#include "engine/media/qV_Sound.h"

#include <algorithm>

void qV_Sound::SetVolume(float v) {
    target = v;
    current = v;
    UpdateVolume(v);
}

void qV_Sound::BeginFadeIn(float fadeIn) {
    if (fadeIn != 0.0f) {
        state = qV_SoundState::FadingIn;
        // The fade lasts fadeIn seconds whatever the tag's volume.
        rate = target / fadeIn;
        current = 0.0f;
    } else {
        state = qV_SoundState::Playing;
        rate = 0.0f;
        current = target;
    }
    UpdateVolume(current);
}

void qV_Sound::Stop(float fadeOut) {
    if (fadeOut == 0.0f) {
        current = 0.0f;
        state = qV_SoundState::Finished;
        Release();
        return;
    }
    state = qV_SoundState::FadingOut;
    // Silent after fadeOut seconds, from whatever volume it has now.
    rate = current / fadeOut;
}

void qV_Sound::Process(float dt) {
    if (paused || !enabled) return;
    if (state == qV_SoundState::FadingIn) {
        current = std::min(target, current + rate * dt);
        UpdateVolume(current);
        // Clamping with min makes current exactly equal to target, so this equality ends the fade.
        if (current == target) state = qV_SoundState::Playing;
    } else if (state == qV_SoundState::FadingOut) {
        current = std::max(0.0f, current - rate * dt);
        UpdateVolume(current);
        // The max clamp makes current exactly zero at the end.
        if (current == 0.0f) {
            state = qV_SoundState::Finished;
            Release();
        }
    }
}
