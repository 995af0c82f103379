#pragma once
// The harbour's and the snowfall's sounds, synthesised. Loops end where they
// begin (their tail is cross-faded into their head); one-shots die away.

#include <vector>

// Surf on a quiet shore: filtered noise swelling in slow waves.
std::vector<float> SynthSea(int seconds);
// A soft pad on the given chord (frequencies in Hz), each voice swelling in
// turn; every partial completes whole cycles over the loop.
std::vector<float> SynthPad(int seconds, const std::vector<double>& voices);
// A buoy's bell: low, inharmonic, ringing for a few seconds.
std::vector<float> SynthBell();
// Wind in the trees: darker noise with slow gusts in it.
std::vector<float> SynthWind(int seconds);
// A music box playing a slow pentatonic tune, then resting; loops.
std::vector<float> SynthMusicBox();
// One gust of wind rising and falling away.
std::vector<float> SynthGust();
