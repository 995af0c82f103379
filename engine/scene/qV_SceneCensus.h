#pragma once

#include <string>

class qV_Object;

// What moves in a scene tree at one moment, counted through the objects
// themselves: a saver that runs for hours must neither run dry (animations
// that end for good, emitters that stop) nor pile up (objects made and
// never deleted). The profile report prints it; long-run tests compare it.
struct qV_SceneCensus {
    int objects = 0;            // every object of the tree, its root included
    int shown = 0;              // visible, below visible parents that draw their children
    int animated = 0;           // objects running at least one property animation
    int propertyAnimations = 0; // property animations running
    int playing = 0;            // animations, videos and grids that play
    int particleSystems = 0;    // particle engines that play, nested ones included
    int particles = 0;          // their live particles
};

// Counts root and everything below it.
void qV_TakeCensus(const qV_Object& root, qV_SceneCensus& census);
// One line: "scene: N objects, ..." (no line feed).
std::string qV_DescribeCensus(const qV_SceneCensus& census);
