#pragma once
// The demo's sounds, synthesised: a quiet ambient pad that loops without a
// seam, and a soft chime.

#include <vector>

constexpr long kDemoSoundRate = 22050;

// Mono samples of the ambient pad: seconds long, every partial and the
// swell complete whole cycles, so the end joins the start.
std::vector<float> SynthAmbient(int seconds);

// Mono samples of a bell-like chime that dies away.
std::vector<float> SynthChime();
