#include "qvvideo_clouds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265f;

// Smooth value noise in three dimensions from a hashed lattice.
float Hash(int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(z) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float Fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

float Noise(float x, float y, float z) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y)),
              z0 = static_cast<int>(std::floor(z));
    const float fx = Fade(x - x0), fy = Fade(y - y0), fz = Fade(z - z0);
    float corners[2][2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                corners[k][j][i] = Hash(x0 + i, y0 + j, z0 + k);
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float plane[2];
    for (int k = 0; k < 2; ++k)
        plane[k] = lerp(lerp(corners[k][0][0], corners[k][0][1], fx),
                        lerp(corners[k][1][0], corners[k][1][1], fx), fy);
    return lerp(plane[0], plane[1], fz);
}

// Five octaves; about 0.5 on average.
float Clouds(float x, float y, float z) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * Noise(x, y, z);
        total += amplitude;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
        z = z * 1.7f + 3.7f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

float Smoothstep(float a, float b, float x) {
    return Fade(std::clamp((x - a) / (b - a), 0.0f, 1.0f));
}

} // namespace

QvVideoPainter QvCloudsPainter(const QvVideoOptions& options) {
    const int width = options.width, height = options.height, frames = std::max(1, options.frames);
    return [width, height, frames](int frame, std::vector<uint8_t>& rgba) {
        // Two fields drifting and changing slowly, cross-faded over the loop
        // so that its last frame leads into its first: at the start only the
        // first field shows, at the end only the second, which has reached
        // where the first began.
        const float w = static_cast<float>(frame) / frames;
        const float mix = std::sqrt(w * w + (1 - w) * (1 - w)); // keeps the contrast of one field
        const float cell = height / 2.2f;
        const float drift = 1.6f; // cells over the loop
        const float morph = 1.3f;
        for (int y = 0; y < height; ++y) {
            const float v = (y + 0.5f) / height;
            // Thin towards the top and the horizon: a band of clouds.
            const float band = Smoothstep(0.0f, 0.35f, v) * (1.0f - Smoothstep(0.7f, 1.0f, v));
            for (int x = 0; x < width; ++x) {
                const float nx = x / cell, ny = y / cell * 1.8f;
                const float a = Clouds(nx + drift * w, ny, morph * w);
                const float b = Clouds(nx + drift * (w - 1), ny, morph * (w - 1));
                const float n = 0.5f + ((1 - w) * a + w * b - 0.5f) / mix;
                const float density = Smoothstep(0.48f, 0.78f, n) * band;
                // Lit from above left by the moon: the upper edges brighter.
                const float a2 = Clouds(nx + drift * w - 0.05f, ny - 0.08f, morph * w);
                const float b2 = Clouds(nx + drift * (w - 1) - 0.05f, ny - 0.08f, morph * (w - 1));
                const float n2 = 0.5f + ((1 - w) * a2 + w * b2 - 0.5f) / mix;
                const float light = std::clamp(0.55f + (n2 - n) * 6.0f, 0.0f, 1.0f);
                const float glow = 0.5f + 0.5f * std::cos(2 * kPi * (x + 0.5f) / width * 0.5f - 0.6f);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(
                    std::clamp((0.30f + 0.45f * light + 0.10f * glow) * 255.0f, 0.0f, 255.0f));
                p[1] = static_cast<uint8_t>(
                    std::clamp((0.34f + 0.45f * light + 0.10f * glow) * 255.0f, 0.0f, 255.0f));
                p[2] = static_cast<uint8_t>(
                    std::clamp((0.46f + 0.42f * light + 0.08f * glow) * 255.0f, 0.0f, 255.0f));
                p[3] = static_cast<uint8_t>(std::clamp(density * 0.8f * 255.0f, 0.0f, 255.0f));
            }
        }
    };
}
