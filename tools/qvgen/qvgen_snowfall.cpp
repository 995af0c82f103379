// The "Snowfall" scene: a winter night over snowy hills with a cabin, pines
// and lanterns hanging from a branch (a complex animation, shipped as XML),
// flakes for the legacy particle engine and the cabin window's flicker.

#include "qvgen_atlas.h"
#include "qvgen_canvas.h"
#include "qvgen_png.h"
#include "qvgen_scenes.h"
#include "qvgen_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSkyWidth = 683, kSkyHeight = 384;
// The snowy ground in front (drawn at twice its size from y 368 of the
// design area down) is two pictures: the band of its ridge, blended over
// what lies behind, and the snow below, whose pixels are all opaque, drawn
// without blending; above the ridge it has no pixels, so nothing is drawn
// there. Rows are multiples of 4, so each part keeps its dither;
// mod_scr.xml places the parts.
constexpr int kGroundWidth = 683, kGroundHeight = 200;
constexpr int kGroundTop = 368;
constexpr int kRidgeTop = 60, kRidgeBottom = 92;
// The sky's picture ends a little below the ridge band: the opaque snow
// covers the rest, which would be filled every frame and never seen.
constexpr int kSkyShownHeight = kGroundTop / 2 + kRidgeBottom + 4;

Colour Rgb(float r, float g, float b, float a = 1) {
    return {r, g, b, a};
}

// A ridge line across the canvas: smooth hills from noise.
float Ridge(float u, float base, float height, float scale, uint32_t seed) {
    return base - height * Fbm(u * scale, 0.37f, seed);
}

Canvas DrawSky() {
    Canvas c(kSkyWidth, kSkyHeight);
    const Colour top = Rgb(0.025f, 0.025f, 0.085f), middle = Rgb(0.09f, 0.08f, 0.2f),
                 low = Rgb(0.3f, 0.22f, 0.36f);
    for (int y = 0; y < kSkyHeight; ++y) {
        const float v = (y + 0.5f) / kSkyHeight;
        const Colour sky =
            v < 0.35f ? Mix(top, middle, v / 0.35f) : Mix(middle, low, std::min(1.0f, (v - 0.35f) / 0.3f));
        for (int x = 0; x < kSkyWidth; ++x)
            c.At(x, y) = sky;
    }
    Random random(17);
    for (int i = 0; i < 300; ++i) {
        const float x = random.Range(0, kSkyWidth), y = random.Range(0, kSkyHeight * 0.5f);
        const float b = random.Range(0.2f, 0.8f) * (1 - y / (kSkyHeight * 0.55f));
        SoftDot(c, x, y, random.Range(0.8f, 1.5f), Rgb(0.9f, 0.9f, 1.0f, b), 1.5f);
    }
    // A thin crescent moon, upper left.
    Canvas moon(40, 40);
    FillEllipse(moon, 20, 20, 13, 13, Rgb(1.0f, 0.96f, 0.86f));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (std::hypot(x + 0.5f - 26, y + 0.5f - 16) < 13) moon.At(x, y).a *= 0.0f;
    SoftDot(c, 150, 70, 40, Rgb(0.7f, 0.7f, 0.9f, 0.18f), 2.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (moon.At(x, y).a > 0) c.Blend(130 + x, 50 + y, moon.At(x, y), 1);
    // Two far ridges of snowy hills in the haze, with dark forest on them.
    for (int layer = 0; layer < 2; ++layer) {
        const float base = kSkyHeight * (0.63f + 0.06f * layer);
        const Colour snow = layer == 0 ? Rgb(0.34f, 0.33f, 0.5f) : Rgb(0.42f, 0.42f, 0.6f);
        std::vector<Point> hill = {{0, static_cast<float>(kSkyHeight)}};
        for (int x = 0; x <= kSkyWidth; x += 3)
            hill.push_back({static_cast<float>(x), Ridge(x / static_cast<float>(kSkyWidth), base,
                                                         50 - 15 * layer, 3 + layer, 40 + layer)});
        hill.push_back({static_cast<float>(kSkyWidth), static_cast<float>(kSkyHeight)});
        FillPolygon(c, hill, snow);
        // Tiny pines along the ridge.
        Random trees(50 + layer);
        for (float x = 0; x < kSkyWidth; x += trees.Range(2, 7)) {
            if (Fbm(x * 0.01f, 3.3f, 60 + layer) < 0.45f) continue;
            const float ground =
                Ridge(x / kSkyWidth, base, 50 - 15 * layer, 3 + layer, 40 + layer) + trees.Range(2, 10);
            const float h = trees.Range(5, 11) * (1 + 0.4f * layer);
            FillPolygon(c, {{x - h * 0.3f, ground}, {x, ground - h}, {x + h * 0.3f, ground}},
                        layer == 0 ? Rgb(0.16f, 0.16f, 0.28f) : Rgb(0.13f, 0.14f, 0.24f));
        }
    }
    // Haze lying in the valleys.
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x) {
            const float v = (y + 0.5f) / kSkyHeight;
            const float haze =
                0.25f * Smoothstep(0.6f, 0.8f, v) * (0.6f + 0.4f * Fbm(x * 0.01f, y * 0.03f, 70));
            c.At(x, y) = Mix(c.At(x, y), Rgb(0.5f, 0.48f, 0.66f), haze);
        }
    return c;
}

// The snowy ground in front, transparent above its ridge.
Canvas DrawGround(int w, int h) {
    Canvas c(w, h);
    for (int x = 0; x < w; ++x) {
        const float u = (x + 0.5f) / w;
        const float ridge = h * (0.42f - 0.12f * std::exp(-std::pow((u - 0.33f) / 0.2f, 2.0f))) +
                            h * 0.08f * (Fbm(u * 4, 1.7f, 80) - 0.5f);
        for (int y = 0; y < h; ++y) {
            const float cover = std::clamp(y + 0.5f - ridge, 0.0f, 1.0f);
            if (cover <= 0) continue;
            const float depth = (y - ridge) / (h - ridge);
            // Lit from the sky above: pale at the crest, bluer below, with
            // soft drifts.
            const float drift = Fbm(u * 6, depth * 3 + 2, 81);
            const float light = 0.85f - 0.3f * depth + 0.15f * (drift - 0.5f);
            c.At(x, y) = Rgb(0.62f * light, 0.66f * light, 0.86f * light, cover);
        }
    }
    // Glints in the snow.
    Random glints(83);
    for (int i = 0; i < 160; ++i) {
        const int x = static_cast<int>(glints.Range(0, w)), y = static_cast<int>(glints.Range(h * 0.45f, h));
        if (c.At(x, y).a > 0.99f) c.Blend(x, y, Rgb(0.95f, 0.97f, 1.0f), glints.Range(0.3f, 0.8f));
    }
    return c;
}

Canvas DrawPine(int w, int h, uint32_t seed) {
    Canvas c(w, h);
    Random random(seed);
    const float cx = w / 2.0f;
    // The trunk, then tiers of branches from the bottom up, each with snow
    // on its upper edge.
    FillPolygon(c,
                {{cx - w * 0.05f, static_cast<float>(h)},
                 {cx - w * 0.04f, h * 0.8f},
                 {cx + w * 0.04f, h * 0.8f},
                 {cx + w * 0.05f, static_cast<float>(h)}},
                Rgb(0.12f, 0.08f, 0.07f));
    constexpr int kTiers = 6;
    for (int t = 0; t < kTiers; ++t) {
        const float k = static_cast<float>(t) / (kTiers - 1);
        const float bottom = h * (0.9f - 0.74f * k), top = bottom - h * (0.3f - 0.06f * k);
        const float half = w * (0.5f - 0.33f * k) * random.Range(0.9f, 1.0f);
        const float droop = h * 0.03f;
        FillPolygon(c,
                    {{cx - half, bottom + droop},
                     {cx - half * 0.6f, bottom - droop},
                     {cx, top},
                     {cx + half * 0.6f, bottom - droop},
                     {cx + half, bottom + droop},
                     {cx, bottom - droop * 0.5f}},
                    Rgb(0.06f, 0.13f, 0.14f));
        // Snow along the tier's upper edges.
        const float snow = h * 0.018f + 1.0f;
        FillPolygon(c,
                    {{cx - half * 0.95f, bottom + droop * 0.6f},
                     {cx - half * 0.55f, bottom - droop - snow * 0.2f},
                     {cx, top + snow * 0.2f},
                     {cx + half * 0.55f, bottom - droop - snow * 0.2f},
                     {cx + half * 0.95f, bottom + droop * 0.6f},
                     {cx + half * 0.5f, bottom - droop + snow},
                     {cx, top + snow * 2.2f},
                     {cx - half * 0.5f, bottom - droop + snow}},
                    Rgb(0.78f, 0.82f, 0.95f, 0.92f));
    }
    return c;
}

Canvas DrawCabin(int w, int h) {
    Canvas c(w, h);
    const float wallTop = h * 0.45f, base = h * 0.96f;
    // Chimney, walls of logs, a snowy roof, the window (dark: the flicker
    // animation lights it) and the door.
    FillPolygon(
        c, {{w * 0.68f, h * 0.3f}, {w * 0.68f, h * 0.06f}, {w * 0.78f, h * 0.06f}, {w * 0.78f, h * 0.3f}},
        Rgb(0.22f, 0.16f, 0.15f));
    FillPolygon(
        c,
        {{w * 0.665f, h * 0.07f}, {w * 0.795f, h * 0.07f}, {w * 0.795f, h * 0.03f}, {w * 0.665f, h * 0.03f}},
        Rgb(0.8f, 0.84f, 0.96f));
    Canvas walls(w, h);
    FillPolygon(walls, {{w * 0.12f, base}, {w * 0.12f, wallTop}, {w * 0.88f, wallTop}, {w * 0.88f, base}},
                Rgb(0.3f, 0.19f, 0.13f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = walls.At(x, y);
            if (p.a <= 0) continue;
            const float log = 0.75f + 0.25f * std::sin((y - wallTop) * 0.55f);
            p.r *= log, p.g *= log, p.b *= log;
            c.Blend(x, y, p, 1);
        }
    // The window's panes are cut out: the candle's flicker animation lies
    // behind the cabin and shows through them, between the mullions.
    for (int y = static_cast<int>(h * 0.62f); y < static_cast<int>(h * 0.8f); ++y)
        for (int x = static_cast<int>(w * 0.3f); x < static_cast<int>(w * 0.48f); ++x)
            c.At(x, y).a = 0;
    const Colour frame = Rgb(0.22f, 0.14f, 0.1f);
    FillPolygon(
        c, {{w * 0.385f, h * 0.62f}, {w * 0.395f, h * 0.62f}, {w * 0.395f, h * 0.8f}, {w * 0.385f, h * 0.8f}},
        frame);
    FillPolygon(
        c, {{w * 0.3f, h * 0.705f}, {w * 0.48f, h * 0.705f}, {w * 0.48f, h * 0.715f}, {w * 0.3f, h * 0.715f}},
        frame);
    FillPolygon(
        c, {{w * 0.29f, h * 0.8f}, {w * 0.49f, h * 0.8f}, {w * 0.49f, h * 0.82f}, {w * 0.29f, h * 0.82f}},
        Rgb(0.8f, 0.84f, 0.96f));
    FillPolygon(c, {{w * 0.6f, base}, {w * 0.6f, h * 0.6f}, {w * 0.74f, h * 0.6f}, {w * 0.74f, base}},
                Rgb(0.18f, 0.11f, 0.08f));
    // The roof with its thick snow.
    FillPolygon(c,
                {{w * 0.02f, wallTop + h * 0.04f}, {w * 0.5f, h * 0.12f}, {w * 0.98f, wallTop + h * 0.04f}},
                Rgb(0.2f, 0.14f, 0.12f));
    std::vector<Point> snow = {
        {w * 0.0f, wallTop + h * 0.05f}, {w * 0.5f, h * 0.08f}, {w * 1.0f, wallTop + h * 0.05f}};
    for (int i = 10; i >= 0; --i) {
        const float t = i / 10.0f;
        snow.push_back({w * t, wallTop - h * 0.005f + h * 0.025f * std::sin(t * 23.0f) -
                                   (1 - std::abs(t - 0.5f) * 2) * h * 0.28f + h * 0.06f});
    }
    FillPolygon(c, snow, Rgb(0.82f, 0.86f, 0.98f));
    // Snow banked against the walls.
    FillEllipse(c, w * 0.5f, base + h * 0.02f, w * 0.46f, h * 0.05f, Rgb(0.72f, 0.76f, 0.92f));
    return c;
}

// The room behind the window at four strengths of the candle: frames of
// the flicker animation, seen through the cabin's panes. Opaque where the
// panes are, warm and brightest low in the middle where the candle stands.
Canvas DrawWindowLight(int w, int h, float strength) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w - 0.5f, v = (y + 0.5f) / h - 0.5f;
            const float cover =
                (1 - Smoothstep(0.4f, 0.48f, std::abs(u))) * (1 - Smoothstep(0.4f, 0.48f, std::abs(v)));
            const float light =
                (0.45f + 0.55f * strength) * std::exp(-(u * u * 5 + (v - 0.2f) * (v - 0.2f) * 6));
            c.At(x, y) = Rgb(0.35f + 0.65f * light, 0.18f + 0.6f * light, 0.08f + 0.3f * light, cover);
        }
    return c;
}

Canvas DrawPuff(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f) / (size / 2.0f);
            const float n = Fbm(x * 0.12f, y * 0.12f, 90);
            const float a = std::clamp((1 - d) * 1.4f * (0.6f + 0.6f * n), 0.0f, 1.0f);
            c.At(x, y) = Rgb(0.8f, 0.8f, 0.88f, a * a);
        }
    return c;
}

Canvas DrawLantern(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w - 0.5f, v = (y + 0.5f) / h;
            const float halfWidth =
                0.3f + 0.18f * std::sin(kPi * std::clamp((v - 0.12f) / 0.76f, 0.0f, 1.0f));
            const float body = (1 - Smoothstep(halfWidth - 0.05f, halfWidth, std::abs(u))) *
                               Smoothstep(0.1f, 0.14f, v) * (1 - Smoothstep(0.86f, 0.9f, v));
            const float heat = std::max(0.0f, 1 - std::hypot(u * 1.5f, v - 0.52f) * 2.0f);
            Colour col = Mix(Rgb(0.85f, 0.18f, 0.12f), Rgb(1.0f, 0.82f, 0.5f), heat);
            col.a = body;
            const float rib =
                0.22f * std::exp(-std::pow(std::fmod(u * 5 + 10.5f, 1.0f) - 0.5f, 2.0f) / 0.006f);
            col.r *= 1 - rib, col.g *= 1 - rib, col.b *= 1 - rib;
            c.At(x, y) = col;
        }
    FillPolygon(
        c, {{w * 0.3f, h * 0.08f}, {w * 0.7f, h * 0.08f}, {w * 0.66f, h * 0.14f}, {w * 0.34f, h * 0.14f}},
        Rgb(0.15f, 0.1f, 0.08f));
    FillPolygon(
        c, {{w * 0.34f, h * 0.86f}, {w * 0.66f, h * 0.86f}, {w * 0.7f, h * 0.92f}, {w * 0.3f, h * 0.92f}},
        Rgb(0.15f, 0.1f, 0.08f));
    FillPolygon(c, {{w * 0.46f, 0}, {w * 0.54f, 0}, {w * 0.54f, h * 0.08f}, {w * 0.46f, h * 0.08f}},
                Rgb(0.15f, 0.1f, 0.08f));
    // A tassel.
    FillPolygon(c,
                {{w * 0.47f, h * 0.92f},
                 {w * 0.53f, h * 0.92f},
                 {w * 0.56f, static_cast<float>(h)},
                 {w * 0.44f, static_cast<float>(h)}},
                Rgb(0.8f, 0.55f, 0.2f));
    return c;
}

// A branch reaching in from the right with snow along its top.
Canvas DrawBranch(int w, int h) {
    Canvas c(w, h);
    std::vector<Point> wood, snow;
    for (int i = 0; i <= 30; ++i) {
        const float t = i / 30.0f;
        const float y = h * (0.55f - 0.22f * t) + 3 * std::sin(t * 9);
        const float thick = h * (0.06f + 0.16f * t);
        wood.push_back({t * w, y - thick / 2});
        snow.push_back({t * w, y - thick / 2 - h * 0.05f - 2 * std::sin(t * 31) - 1});
    }
    for (int i = 30; i >= 0; --i) {
        const float t = i / 30.0f;
        const float y = h * (0.55f - 0.22f * t) + 3 * std::sin(t * 9);
        const float thick = h * (0.06f + 0.16f * t);
        wood.push_back({t * w, y + thick / 2});
        snow.push_back({t * w, y - thick / 2 + 1.5f});
    }
    // Twigs.
    FillPolygon(c,
                {{w * 0.35f, h * 0.45f}, {w * 0.3f, h * 0.1f}, {w * 0.32f, h * 0.1f}, {w * 0.39f, h * 0.44f}},
                Rgb(0.1f, 0.07f, 0.06f));
    FillPolygon(c,
                {{w * 0.62f, h * 0.4f}, {w * 0.58f, h * 0.9f}, {w * 0.6f, h * 0.9f}, {w * 0.66f, h * 0.42f}},
                Rgb(0.1f, 0.07f, 0.06f));
    FillPolygon(c, wood, Rgb(0.11f, 0.075f, 0.065f));
    FillPolygon(c, snow, Rgb(0.85f, 0.88f, 0.98f));
    return c;
}

Canvas DrawCord(int w, int h) {
    Canvas c(w, h);
    FillPolygon(
        c,
        {{w * 0.3f, 0}, {w * 0.7f, 0}, {w * 0.7f, static_cast<float>(h)}, {w * 0.3f, static_cast<float>(h)}},
        Rgb(0.12f, 0.09f, 0.08f, 0.9f));
    return c;
}

Canvas DrawSign(int w, int h) {
    Canvas c(w, h);
    FillPolygon(c, {{2, 4}, {w - 2.0f, 2}, {w - 3.0f, h - 2.0f}, {3, h - 3.0f}}, Rgb(0.36f, 0.22f, 0.14f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = c.At(x, y);
            if (p.a <= 0) continue;
            const float grain = 0.85f + 0.15f * Fbm(x * 0.02f, y * 0.4f, 95);
            p.r *= grain, p.g *= grain, p.b *= grain;
        }
    FillPolygon(c, {{2, 5}, {w - 2.0f, 3}, {w - 2.0f, 8}, {2, 9}}, Rgb(0.85f, 0.88f, 0.98f));
    return c;
}

Canvas DrawFlake(int size, bool star) {
    Canvas c(size, size);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - half, dy = y + 0.5f - half;
            const float d = std::hypot(dx, dy) / half;
            float a = std::pow(std::max(0.0f, 1 - d), 1.6f);
            if (star) {
                // Six soft arms.
                const float angle = std::atan2(dy, dx);
                const float arms = std::pow(std::abs(std::cos(angle * 3)), 8.0f);
                a = std::max(a * 0.8f, arms * std::max(0.0f, 1 - d) * 0.9f);
            }
            c.At(x, y) = Rgb(0.95f, 0.97f, 1.0f, std::clamp(a, 0.0f, 1.0f));
        }
    return c;
}

// Frame numbers of the winter atlas.
enum WinterFrame { Pine, PineSmall, Cabin, Puff, Lantern, Glow, Branch, Cord, Sign };

// Lanterns hanging from a branch, swaying; a complex animation kept in its
// XML form. Two functions: "calm" loops a gentle sway, "gust" swings wider
// once and settles (the scene returns to "calm" at its end). Each lantern
// is a container rocking about its cord's top, holding cord, lantern and a
// flickering glow; the middle one carries a sign whose text is a tag.
std::string LanternsXml() {
    struct Hang {
        float x, y, cord;
        float phase;
    };
    const Hang hangs[] = {{-120, 14, 70, 0.0f}, {-40, 6, 120, 1.3f}, {60, -4, 90, 2.1f}};
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Drawn by qvgen: lanterns hanging from a snowy branch. -->
<animation type="complex" calc_type="0">
  <objs>
    <obj name="branch" res="winter" frame="6" pos_x="0" pos_y="0" pos_z="1"/>
)";
    char text[512];
    for (int i = 0; i < 3; ++i) {
        const Hang& h = hangs[i];
        std::snprintf(text, sizeof text,
                      "    <obj name=\"hang%d\" pos_x=\"%g\" pos_y=\"%g\" pos_z=\"0\">\n"
                      "      <obj name=\"cord%d\" res=\"winter\" frame=\"7\" pos_y=\"%g\" drawoff_y=\"0\"/>\n"
                      "      <obj name=\"glow%d\" res=\"winter\" frame=\"5\" pos_y=\"%g\" blendmode=\"2\"/>\n"
                      "      <obj name=\"lantern%d\" res=\"winter\" frame=\"4\" pos_y=\"%g\"/>\n",
                      i, h.x, h.y, i, h.cord / 2, i, h.cord + 24, i, h.cord + 24);
        xml += text;
        if (i == 1) {
            std::snprintf(text, sizeof text,
                          "      <obj name=\"sign\" res=\"winter\" frame=\"8\" pos_y=\"%g\">\n"
                          "        <obj name=\"sign_text\" pos_y=\"3\">\n"
                          "          <text fname=\"sans\" fsize=\"15\" fstyle=\"1\" format=\"5\" "
                          "maxw=\"136\" r=\"0.98\" g=\"0.92\" b=\"0.8\">\n"
                          "            <shadow r=\"0\" g=\"0\" b=\"0\" a=\"0.5\" x=\"1\" y=\"1\"/>\n"
                          "          </text>\n        </obj>\n      </obj>\n",
                          h.cord + 72);
            xml += text;
        }
        xml += "    </obj>\n";
    }
    xml += "  </objs>\n  <funcs>\n";
    // Angles in radians; sways with periods that differ a little, all
    // meeting again at the loop's end (12 s).
    const auto sway = [&](bool gust) {
        std::string out;
        for (int i = 0; i < 3; ++i) {
            const Hang& h = hangs[i];
            std::snprintf(text, sizeof text, "      <obj name=\"hang%d\">\n        <anim tp=\"angle\">", i);
            out += text;
            const int swings = gust ? 6 : 3 + (i % 2);
            const float length = gust ? 9.0f : 12.0f;
            for (int k = 0; k <= swings * 2; ++k) {
                // Every half swing a turn; the loop ends where it began.
                const float t = length * k / (swings * 2);
                const float amplitude = gust ? 0.16f * std::exp(-t * 0.28f) + 0.035f : 0.035f + 0.01f * i;
                const float sign = (k + i) % 2 == 0 ? 1.0f : -1.0f;
                std::snprintf(text, sizeof text, "<fr t=\"%.3f\" v=\"%.4f\" i=\"3\"/>", t, sign * amplitude);
                out += text;
            }
            out += "</anim>\n";
            // The glow breathes; the lantern body stays put in its container.
            std::snprintf(text, sizeof text,
                          "      </obj>\n      <obj name=\"glow%d\">\n        <anim tp=\"alpha\">", i);
            out += text;
            for (int k = 0; k <= 6; ++k) {
                const float t = (gust ? 9.0f : 12.0f) * k / 6;
                const float v = k % 2 == 0 ? 0.55f : 0.75f + 0.05f * std::sin(h.phase + k);
                std::snprintf(text, sizeof text, "<fr t=\"%.3f\" v=\"%.3f\" i=\"3\"/>", t, v);
                out += text;
            }
            std::snprintf(text, sizeof text,
                          "</anim>\n        <anim tp=\"scale_x\"><fr t=\"0\" v=\"1.3\"/></anim>\n"
                          "        <anim tp=\"scale_y\"><fr t=\"0\" v=\"1.3\"/></anim>\n"
                          "        <anim tp=\"color_g\"><fr t=\"0\" v=\"0.75\"/></anim>\n"
                          "        <anim tp=\"color_b\"><fr t=\"0\" v=\"0.45\"/></anim>\n      </obj>\n");
            out += text;
        }
        // Only objects a track animates are drawn: the still parts get a
        // constant one (position tracks are offsets from the object's own
        // position, so 0).
        for (int i = 0; i < 3; ++i) {
            std::snprintf(
                text, sizeof text,
                "      <obj name=\"cord%d\"><anim tp=\"pos_y\"><fr t=\"0\" v=\"%g\"/></anim>"
                "<anim tp=\"scale_y\"><fr t=\"0\" v=\"%g\"/></anim></obj>\n"
                "      <obj name=\"lantern%d\"><anim tp=\"pos_y\"><fr t=\"0\" v=\"%g\"/></anim></obj>\n",
                i, 0.0f, hangs[i].cord / 64, i, 0.0f);
            out += text;
        }
        std::snprintf(text, sizeof text,
                      "      <obj name=\"sign\"><anim tp=\"pos_y\"><fr t=\"0\" v=\"%g\"/></anim></obj>\n",
                      0.0f);
        out += text;
        out += "      <obj name=\"branch\"><anim tp=\"angle\"><fr t=\"0\" v=\"0\"/>";
        out += gust ? "<fr t=\"1\" v=\"-0.012\" i=\"3\"/><fr t=\"2.5\" v=\"0.006\" i=\"3\"/><fr t=\"4\" "
                      "v=\"0\" i=\"3\"/>"
                    : "<fr t=\"6\" v=\"-0.003\" i=\"3\"/><fr t=\"12\" v=\"0\" i=\"3\"/>";
        out += "</anim></obj>\n";
        out += "      <obj name=\"sign_text\"><anim tp=\"text\"><fr t=\"0\" v=\"Welcome\" "
               "tag=\"sign\"/></anim></obj>\n";
        return out;
    };
    xml += "    <func name=\"calm\" loop=\"1\">\n" + sway(false) + "    </func>\n";
    xml += "    <func name=\"gust\" loop=\"0\">\n" + sway(true) + "    </func>\n";
    xml += "  </funcs>\n</animation>\n";
    return xml;
}

// Whether the ground has no pixels above the ridge band and only opaque
// ones below it, as the split into two pictures assumes.
bool GroundSplitHolds(const Canvas& ground) {
    for (int y = 0; y < ground.Height(); ++y)
        for (int x = 0; x < ground.Width(); ++x) {
            const float a = ground.At(x, y).a;
            if ((y < kRidgeTop && a > 0) || (y >= kRidgeBottom && a < 1)) {
                std::fprintf(
                    stderr,
                    "qvgen: the ground's ridge leaves its band at row %d; move kRidgeTop/kRidgeBottom\n", y);
                return false;
            }
        }
    return true;
}

} // namespace

bool DrawSnowfall(const fs::path& stage) {
    const fs::path gfx = stage / "assets" / "gfx";
    if (!MakeFolder(gfx)) return false;
    const Canvas ground = DrawGround(kGroundWidth, kGroundHeight);
    if (!GroundSplitHolds(ground)) return false;
    if (!WritePng(DrawSky().Crop(0, 0, kSkyWidth, kSkyShownHeight), (gfx / "sky.png").string()) ||
        !WritePng(ground.Crop(0, kRidgeTop, kGroundWidth, kRidgeBottom - kRidgeTop),
                  (gfx / "ground_ridge.png").string()) ||
        !WritePng(ground.Crop(0, kRidgeBottom, kGroundWidth, kGroundHeight - kRidgeBottom),
                  (gfx / "ground.png").string()))
        return false;
    // The legacy particle engine draws plain images.
    if (!WritePng(DrawFlake(12, false), (gfx / "flake_small.png").string()) ||
        !WritePng(DrawFlake(28, true), (gfx / "flake_big.png").string()))
        return false;
    // Frame order is the WinterFrame numbers.
    const std::vector<std::pair<std::string, Canvas>> winter = {
        {"pine", DrawPine(110, 220, 1)},  {"pine_small", DrawPine(70, 140, 2)},
        {"cabin", DrawCabin(200, 150)},   {"puff", DrawPuff(64)},
        {"lantern", DrawLantern(34, 48)}, {"glow", DrawGlow(128)},
        {"branch", DrawBranch(460, 80)},  {"cord", DrawCord(4, 64)},
        {"sign", DrawSign(150, 46)},
    };
    if (!WriteAtlas(gfx, "winter", winter, 1024)) return false;
    std::vector<std::pair<std::string, Canvas>> window;
    for (float strength : {1.0f, 0.8f, 0.62f, 0.45f})
        window.emplace_back("window", DrawWindowLight(48, 48, strength));
    if (!WriteAtlas(gfx, "window", window, 256)) return false;
    return WriteText(gfx / "lanterns.xml", LanternsXml());
}
