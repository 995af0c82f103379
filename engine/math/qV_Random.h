#pragma once

// The engine's one random source: the process-wide C generator, which the
// program seeds at start and a script's math.randomseed seeds again, so a
// seeded scene repeats. Everything in the engine that draws at random draws
// here, never from std::rand directly.

// A value in [0, RAND_MAX].
int qV_Random();

// A value in [0, n); n must be positive.
int qV_RandomBelow(int n);

// spread(d): uniform in [-d, d) in steps of d / 5000, one draw.
float qV_Spread(float d);
