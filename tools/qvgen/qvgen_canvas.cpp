/*
 * Holds a float RGBA canvas with straight (not premultiplied) alpha and the procedural pictures
 * drawn on it. Each Draw function fills every pixel from its normalised position or distance from
 * the centre, shaping alpha with Smoothstep, exp or pow falloffs. Blend composites one colour over
 * a pixel, Place and Crop copy rectangles with clipping, and ToRgba8 turns the floats into 8-bit
 * RGBA with ordered dither on the colour channels only.
 */
#include "qvgen_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// 4x4 ordered dither, centred on zero, in units of one 8-bit step.
constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint8_t Quantise(float value, float dither) {
    // The dither shifts the rounding point: 0.5 scales to 127.5 and becomes 127 or 128 depending
    // on the pixel's dither cell; the outer clamp keeps dithered ends inside 0..255.
    const float scaled = std::clamp(value, 0.0f, 1.0f) * 255.0f + dither;
    return static_cast<uint8_t>(std::clamp(std::lround(scaled), 0l, 255l));
}

// Distance from the centre of a size x size canvas, 0 at the centre and 1
// at the middle of an edge.
float RadialDistance(int x, int y, int width, int height) {
    // Each axis is normalised by its own half size, so on a non-square canvas the distance is
    // elliptical and corners reach about 1.41.
    const float dx = (static_cast<float>(x) + 0.5f - width * 0.5f) / (width * 0.5f);
    const float dy = (static_cast<float>(y) + 0.5f - height * 0.5f) / (height * 0.5f);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

void Canvas::Blend(int x, int y, Colour c, float coverage) {
    // Pixels outside the canvas are ignored, so callers may blend at any coordinates.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Colour& d = At(x, y);
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    // Source-over compositing; when both alphas are zero the pixel is left alone, avoiding the
    // division by outA below.
    const float outA = a + d.a * (1.0f - a);
    if (outA <= 0.0f) return;
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / outA;
    d.a = outA;
}

void Canvas::Place(const Canvas& other, int x, int y) {
    // Pixels are replaced, not blended, and clipped only at the right and bottom edges, so x and y
    // must not be negative.
    for (int j = 0; j < other.Height(); ++j)
        for (int i = 0; i < other.Width(); ++i)
            if (x + i < width_ && y + j < height_) At(x + i, y + j) = other.At(i, j);
}

Canvas Canvas::Crop(int x, int y, int w, int h) const {
    // Parts of the rectangle outside the source keep the new canvas's initial pixels.
    Canvas part(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && x + i < width_ && y + j >= 0 && y + j < height_)
                part.At(i, j) = At(x + i, y + j);
    return part;
}

std::vector<uint8_t> Canvas::ToRgba8() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Colour& c = At(x, y);
            // Maps the table's 0..15 to offsets from -0.46875 to +0.46875 of one step, averaging
            // zero over each 4x4 tile.
            const float dither = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
            uint8_t* p = &out[(static_cast<size_t>(y) * width_ + x) * 4];
            p[0] = Quantise(c.r, dither);
            p[1] = Quantise(c.g, dither);
            p[2] = Quantise(c.b, dither);
            p[3] = Quantise(c.a, 0.0f); // exact alpha: hit masks read it
        }
    }
    return out;
}

float Smoothstep(float edge0, float edge1, float x) {
    // t is clamped, so x below edge0 gives 0 and above edge1 gives 1, with zero slope at both
    // ends.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Canvas DrawGlow(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = RadialDistance(x, y, size, size);
            const float halo = std::pow(std::max(0.0f, 1.0f - d), 2.2f);
            // At the centre halo and core are both 1, giving alpha 0.75 + 0.25 = 1; the halo is
            // gone by d = 1.
            const float core = 1.0f - Smoothstep(0.0f, 0.28f, d);
            c.At(x, y) = {1.0f, 1.0f, 1.0f, std::clamp(halo * 0.75f + core * 0.25f, 0.0f, 1.0f)};
        }
    }
    return c;
}

Canvas DrawBokeh(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = RadialDistance(x, y, size, size);
            // The disc holds 0.42 alpha out to d = 0.86; the rim peaks at d = 0.88 and is
            // multiplied by disc so it fades with the edge, e.g. at 0.88 disc is about 0.91 and
            // alpha about 0.70.
            const float disc = 1.0f - Smoothstep(0.86f, 0.97f, d);
            const float rim = std::exp(-std::pow((d - 0.88f) / 0.05f, 2.0f));
            c.At(x, y) = {1.0f, 1.0f, 1.0f, std::clamp(disc * 0.42f + rim * 0.35f * disc, 0.0f, 1.0f)};
        }
    }
    return c;
}

Canvas DrawPetal(int width, int height) {
    Canvas c(width, height);
    const Colour base{1.0f, 0.78f, 0.86f, 1.0f};
    const Colour tip{1.0f, 0.95f, 0.97f, 1.0f};
    for (int y = 0; y < height; ++y) {
        // v: 0 at the tip (top), 1 at the base.
        const float v = (static_cast<float>(y) + 0.5f) / height;
        // A teardrop: widest at two thirds of the way down.
        const float halfWidth = 0.5f * std::pow(std::sin(kPi * std::pow(v, 0.75f)), 0.9f);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / width - 0.5f;
            // A row of zero width is skipped, which also guards the division below; its pixels
            // keep their initial value.
            if (halfWidth <= 0.0f) continue;
            // edge is 0 on the centre line and 1 on the outline; inside fades out between 0.82 and
            // 1.
            const float edge = std::abs(u) / halfWidth;
            const float inside = 1.0f - Smoothstep(0.82f, 1.0f, edge);
            // A narrow centre strip darkens by up to 15 percent, growing toward the base (v = 1),
            // so the base's centre line is scaled by 0.85.
            const float vein = 1.0f - 0.15f * std::exp(-std::pow(u / 0.03f, 2.0f)) * v;
            Colour col = Mix(tip, base, v);
            col.r *= vein;
            col.g *= vein;
            col.b *= vein;
            // Inside the outline alpha runs from 1 at the tip to 0.75 at the base.
            col.a = inside * (0.75f + 0.25f * (1.0f - v));
            c.At(x, y) = col;
        }
    }
    return c;
}

Canvas DrawSparkle(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - size * 0.5f) / (size * 0.5f);
            const float dy = (static_cast<float>(y) + 0.5f - size * 0.5f) / (size * 0.5f);
            const float d = std::sqrt(dx * dx + dy * dy);
            // Two thin crossed rays that fade along their length, and a dot.
            const float rayH = std::exp(-std::pow(dy / 0.045f, 2.0f)) * std::max(0.0f, 1.0f - std::abs(dx));
            const float rayV = std::exp(-std::pow(dx / 0.045f, 2.0f)) * std::max(0.0f, 1.0f - std::abs(dy));
            const float dot = std::exp(-std::pow(d / 0.16f, 2.0f));
            c.At(x, y) = {1.0f, 1.0f, 0.96f, std::clamp(rayH + rayV + dot, 0.0f, 1.0f)};
        }
    }
    return c;
}

Canvas DrawRing(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = RadialDistance(x, y, size, size);
            // A Gaussian band of width 0.06 peaking at d = 0.82 with alpha 0.9.
            const float ring = std::exp(-std::pow((d - 0.82f) / 0.06f, 2.0f));
            c.At(x, y) = {1.0f, 1.0f, 1.0f, std::clamp(ring * 0.9f, 0.0f, 1.0f)};
        }
    }
    return c;
}

Canvas DrawBackground(int width, int height) {
    Canvas c(width, height);
    const Colour top{0.055f, 0.075f, 0.17f, 1.0f};
    const Colour middle{0.10f, 0.16f, 0.30f, 1.0f};
    const Colour bottom{0.11f, 0.33f, 0.40f, 1.0f};
    const Colour aurora{0.35f, 0.85f, 0.70f, 1.0f};
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / height;
        // Top to middle over the upper 55 percent, then middle to bottom; v = 0.55 gives exactly
        // `middle` in both branches.
        const Colour sky = v < 0.55f ? Mix(top, middle, v / 0.55f) : Mix(middle, bottom, (v - 0.55f) / 0.45f);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / width;
            // Two slow curtains of light across the upper sky.
            const float wave1 = 0.30f + 0.06f * std::sin(u * 2.0f * kPi * 1.3f + 0.7f) +
                                0.02f * std::sin(u * 2.0f * kPi * 4.1f);
            const float wave2 = 0.42f + 0.05f * std::sin(u * 2.0f * kPi * 0.8f + 2.1f);
            // Two Gaussian bands around the wavy heights add at most 0.22 and 0.12 of the aurora
            // colour.
            const float band = 0.22f * std::exp(-std::pow((v - wave1) / 0.05f, 2.0f)) +
                               0.12f * std::exp(-std::pow((v - wave2) / 0.08f, 2.0f));
            Colour col = Mix(sky, aurora, band);
            // Darker corners keep the eye in the middle.
            const float dx = u - 0.5f, dy = v - 0.5f;
            // No darkening within 0.25 of the centre; the corners, about 0.71 away, come out
            // nearly 35 percent darker.
            const float vignette = 1.0f - 0.35f * Smoothstep(0.25f, 0.75f, std::sqrt(dx * dx + dy * dy));
            col.r *= vignette;
            col.g *= vignette;
            col.b *= vignette;
            c.At(x, y) = col;
        }
    }
    return c;
}
