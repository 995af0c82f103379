#pragma once

#include "qvgen_canvas.h"

#include <string>

// A firefly at one brightness (0..1): a warm core in a yellow-green halo.
Canvas DrawFirefly(int size, float brightness);

// A flash-style animation of a moth fluttering on the spot: two petal wings
// (frame 2 of the shapes atlas, 48 x 96) beating around a small glow (frame
// 0, 192 x 192), `frames` frames at `fps`, looping.
std::string MothAnimationXml(int frames, int fps);
