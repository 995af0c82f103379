#pragma once
// Drawing primitives the scene pictures are built from: anti-aliased
// polygons and ellipses, soft dots, smooth noise and a seeded random
// sequence (the same pictures at every build).

#include "qvgen_canvas.h"

#include <cstdint>
#include <vector>

struct Point {
    float x = 0, y = 0;
};

// Composites the polygon (any winding, non-zero fill) over the canvas, each
// pixel weighted by the share of 4 x 4 samples inside.
void FillPolygon(Canvas& canvas, const std::vector<Point>& polygon, Colour colour);
// An ellipse with a one-pixel soft edge.
void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour);
// A round dot whose alpha falls from the centre to 0 at `radius`:
// (1 - d / radius) ^ power.
void SoftDot(Canvas& canvas, float cx, float cy, float radius, Colour colour, float power);
// Multiplies every pixel's alpha by (1 - Smoothstep) towards the edges
// named: fades a layer out where it is cut.
void FadeEdges(Canvas& canvas, float left, float top, float right, float bottom);

// Smooth value noise, about 0..1, and four octaves of it.
float ValueNoise(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed);

// A small seeded random sequence.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Next(); // 0..1
    float Range(float low, float high) { return low + (high - low) * Next(); }

  private:
    uint32_t state_;
};
