/*
 * Rasterises shapes onto a Canvas with coverage-weighted blending and supplies deterministic noise
 * and random numbers. Polygons are tested at 16 sample points per pixel with a winding count,
 * while ellipses and dots take their coverage from a distance measured at each pixel centre. All
 * three clip their pixel loops to the canvas. Mix hashes integer lattice points, ValueNoise
 * smooths between them, Fbm sums four octaves, and Random is a xorshift generator whose output
 * depends only on its seed.
 */
#include "qvgen_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

// Each edge that crosses the horizontal line through y adds 1 when it runs downward in y with the
// point on its left, and subtracts 1 when it runs back, and the sign of the cross product picks
// the side. The polygon must be non-empty, because j starts at size - 1.
bool Inside(const std::vector<Point>& polygon, float x, float y) {
    int winding = 0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[j];
        const Point& b = polygon[i];
        if (a.y <= y) {
            if (b.y > y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) > 0) ++winding;
        } else if (b.y <= y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// Unsigned arithmetic wraps, so negative lattice coordinates hash as well.
uint32_t Mix(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 97531u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

} // namespace

void FillPolygon(Canvas& canvas, const std::vector<Point>& polygon, Colour colour) {
    if (polygon.size() < 3) return;
    float minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
    for (const Point& p : polygon) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX))),
              x1 = std::min(canvas.Width() - 1, static_cast<int>(maxX));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY))),
              y1 = std::min(canvas.Height() - 1, static_cast<int>(maxY));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    if (Inside(polygon, x + (i + 0.5f) / 4, y + (j + 0.5f) / 4)) ++hits;
            if (hits) canvas.Blend(x, y, colour, hits / 16.0f);
        }
}

void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour) {
    const int x0 = std::max(0, static_cast<int>(cx - rx - 1)),
              x1 = std::min(canvas.Width() - 1, static_cast<int>(cx + rx + 1));
    const int y0 = std::max(0, static_cast<int>(cy - ry - 1)),
              y1 = std::min(canvas.Height() - 1, static_cast<int>(cy + ry + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            // d is the signed distance to the edge in pixels, approximated by scaling with the
            // smaller radius. For example, d = -0.5 gives coverage 1 and d = 0.5 gives 0.
            const float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry); // about pixels
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage > 0) canvas.Blend(x, y, colour, coverage);
        }
}

void SoftDot(Canvas& canvas, float cx, float cy, float radius, Colour colour, float power) {
    const int x0 = std::max(0, static_cast<int>(cx - radius)),
              x1 = std::min(canvas.Width() - 1, static_cast<int>(cx + radius));
    const int y0 = std::max(0, static_cast<int>(cy - radius)),
              y1 = std::min(canvas.Height() - 1, static_cast<int>(cy + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d < 1) canvas.Blend(x, y, colour, std::pow(1 - d, power));
        }
}

void FadeEdges(Canvas& canvas, float left, float top, float right, float bottom) {
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const float u = (x + 0.5f) / canvas.Width(), v = (y + 0.5f) / canvas.Height();
            float k = 1;
            if (left > 0) k *= Smoothstep(0, left, u);
            if (right > 0) k *= Smoothstep(0, right, 1 - u);
            if (top > 0) k *= Smoothstep(0, top, v);
            if (bottom > 0) k *= Smoothstep(0, bottom, 1 - v);
            canvas.At(x, y).a *= k;
        }
}

float ValueNoise(float x, float y, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // This is the 3t² - 2t³ fade, whose slope is zero at lattice points, so neighbouring cells
    // join without creases.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto at = [&](int i, int j) { return (Mix(x0 + i, y0 + j, seed) & 0xffff) / 65535.0f; };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

float Fbm(float x, float y, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x, y, seed + static_cast<uint32_t>(octave) * 131u);
        total += amplitude;
        x *= 2.07f, y *= 2.07f;
        amplitude *= 0.5f;
    }
    // Dividing by total, which is 0.9375 after four octaves, keeps the sum in the same range as a
    // single ValueNoise.
    return sum / total;
}

float Random::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits are divided by 2^24, giving a value in [0, 1). The constructor's + 1 makes
    // seed 0 start from state 1.
    return static_cast<float>(state_ & 0xffffff) / 16777216.0f;
}
