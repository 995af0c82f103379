#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A straight-alpha RGBA picture in floats (0..1), drawn on by the shape
// functions below and quantised once at the end.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
  public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Colour& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Colour& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Composites `c` with coverage `coverage` (0..1) over the pixel.
    void Blend(int x, int y, Colour c, float coverage);
    // Copies another canvas into this one with its top-left corner at (x, y).
    void Place(const Canvas& other, int x, int y);
    // The w x h pixels from (x, y) on, as a canvas of their own; the part
    // keeps its pixels' dither when x and y are multiples of 4.
    Canvas Crop(int x, int y, int w, int h) const;

    // 8-bit RGBA rows, top to bottom; a small ordered dither hides the steps
    // of slow gradients.
    std::vector<uint8_t> ToRgba8() const;

  private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

float Smoothstep(float edge0, float edge1, float x);
Colour Mix(Colour a, Colour b, float t);

// The demo's shapes, each filling its own canvas centred on it.
Canvas DrawGlow(int size);                    // soft round glow with a bright core
Canvas DrawBokeh(int size);                   // out-of-focus light disc with a faint rim
Canvas DrawPetal(int width, int height);      // a petal, tip up
Canvas DrawSparkle(int size);                 // four-pointed twinkle
Canvas DrawRing(int size);                    // thin soft ring
Canvas DrawBackground(int width, int height); // evening sky with soft aurora bands
