// The "Harbour Lights" scene: a night sky over a sleeping harbour town, the
// sea as a deformable grid with the moon's reflection, one atlas of shapes
// and the boat, a complex animation that qvtool compiles into its binary
// form.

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
// The sky is drawn at half the wide design area (1366 x 768).
constexpr int kSkyWidth = 683, kSkyHeight = 384;
// Where the sea meets the sky and where the moon stands, in design units
// (x from -171 to 1195).
constexpr float kHorizonY = 430;
constexpr float kMoonX = 760;
constexpr int kSeaWidth = 512, kSeaHeight = 256;
// The sea's grid covers everything below the horizon (its top row stays on
// it), so the sky's picture stops a few rows below it: the part under the
// sea would be filled every frame and never seen.
constexpr int kSkyShownHeight = 220;

float DesignU(float x) {
    return (x + 171.0f) / 1366.0f;
}

Colour Rgb(float r, float g, float b, float a = 1) {
    return {r, g, b, a};
}

Canvas DrawSky() {
    Canvas c(kSkyWidth, kSkyHeight);
    const float horizon = kHorizonY / 768.0f;
    const Colour top = Rgb(0.016f, 0.027f, 0.075f), middle = Rgb(0.045f, 0.075f, 0.16f),
                 low = Rgb(0.11f, 0.16f, 0.25f), sea = Rgb(0.03f, 0.06f, 0.11f);
    for (int y = 0; y < kSkyHeight; ++y) {
        const float v = (y + 0.5f) / kSkyHeight;
        Colour sky = v < 0.3f ? Mix(top, middle, v / 0.3f)
                              : Mix(middle, low, std::min(1.0f, (v - 0.3f) / (horizon - 0.3f)));
        if (v > horizon) sky = sea;
        for (int x = 0; x < kSkyWidth; ++x) {
            const float u = (x + 0.5f) / kSkyWidth;
            Colour col = sky;
            // The moon lights the sky around it.
            const float d = std::hypot((u - DesignU(kMoonX)) * 1.78f, v - 150.0f / 768.0f);
            const float halo = 0.10f * std::exp(-d * 4.0f);
            col.r += halo * 0.7f, col.g += halo * 0.8f, col.b += halo;
            c.At(x, y) = col;
        }
    }
    // Stars, fewer and fainter towards the horizon, and a faint band of them.
    Random random(7);
    for (int i = 0; i < 520; ++i) {
        const float x = random.Range(0, kSkyWidth), y = random.Range(0, kSkyHeight * horizon * 0.92f);
        const float band =
            std::exp(-std::pow((y / kSkyHeight - 0.12f - 0.25f * x / kSkyWidth) / 0.08f, 2.0f));
        if (random.Next() > 0.35f + 0.6f * band) continue;
        const float fade = 1.0f - y / (kSkyHeight * horizon);
        const float b = random.Range(0.25f, 1.0f) * fade;
        const float tint = random.Next();
        SoftDot(c, x, y, random.Range(0.8f, 1.7f), Rgb(0.85f + 0.15f * tint, 0.9f, 1.0f - 0.15f * tint, b),
                1.5f);
    }
    // The far shore: low hills, the town on the right with its lit windows,
    // the headland on the left where the lighthouse stands.
    const float h = kHorizonY / 2; // horizon in canvas pixels
    std::vector<Point> hills = {{0, h + 1}};
    for (int x = 0; x <= kSkyWidth; x += 4) {
        const float u = static_cast<float>(x) / kSkyWidth;
        float top = h - 6 - 5 * Fbm(u * 9, 0.5f, 3) - 4 * std::sin(u * 7.0f);
        top -= 22 * std::exp(-std::pow((u - 0.06f) / 0.07f, 2.0f)); // the headland
        top -= 6 * std::exp(-std::pow((u - 0.74f) / 0.12f, 2.0f));  // the town's hill
        hills.push_back({static_cast<float>(x), top});
    }
    hills.push_back({static_cast<float>(kSkyWidth), h + 1});
    FillPolygon(c, hills, Rgb(0.025f, 0.035f, 0.06f));
    // Houses: small blocks along the shore on the right, some windows lit.
    Random houses(11);
    for (float x = kSkyWidth * 0.52f; x < kSkyWidth * 0.97f;) {
        const float w = houses.Range(5, 11), height = houses.Range(4, 10);
        const float u = x / kSkyWidth;
        const float base = h - 3 - 4 * std::exp(-std::pow((u - 0.74f) / 0.12f, 2.0f));
        FillPolygon(c,
                    {{x, base + 2},
                     {x, base - height},
                     {x + w / 2, base - height - w * 0.35f},
                     {x + w, base - height},
                     {x + w, base + 2}},
                    Rgb(0.035f, 0.045f, 0.07f));
        for (int i = 0; i < 2; ++i)
            if (houses.Next() < 0.45f) {
                const float wx = x + houses.Range(1, w - 2), wy = base - houses.Range(1.5f, height - 1);
                SoftDot(c, wx, wy, 2.2f, Rgb(1.0f, 0.78f, 0.42f, 0.35f), 1.5f);
                c.Blend(static_cast<int>(wx), static_cast<int>(wy), Rgb(1.0f, 0.85f, 0.55f), 0.9f);
            }
        x += w + houses.Range(0.5f, 4);
    }
    return c;
}

// The sea as the grid shows it: tv 0 at the horizon, 1 at the bottom of the
// screen; u across the whole wide design area.
Canvas DrawSea() {
    Canvas c(kSeaWidth, kSeaHeight);
    const float moonU = DesignU(kMoonX);
    const Colour far = Rgb(0.085f, 0.13f, 0.21f), near = Rgb(0.015f, 0.035f, 0.07f);
    for (int y = 0; y < kSeaHeight; ++y) {
        const float v = (y + 0.5f) / kSeaHeight;
        const Colour base = Mix(far, near, std::pow(v, 0.6f));
        // Ripples: long thin streaks, finer near the horizon.
        const float rows = 6 + 70 * std::pow(1 - v, 2.0f);
        for (int x = 0; x < kSeaWidth; ++x) {
            const float u = (x + 0.5f) / kSeaWidth;
            const float ripple = Fbm(u * (14 + 20 * (1 - v)), v * rows, 5);
            Colour col = base;
            const float shade = 0.75f + 0.5f * ripple;
            col.r *= shade, col.g *= shade, col.b *= shade;
            // The moon's path: widening towards the viewer, broken by the
            // ripples into glints.
            const float width = 0.012f + 0.07f * v;
            const float path = std::exp(-std::pow((u - moonU) / width, 2.0f));
            const float glint = Smoothstep(0.45f, 0.75f, Fbm(u * 60, v * rows * 1.6f, 9));
            const float light = path * (0.25f + 0.75f * glint) * (0.55f + 0.45f * (1 - v));
            col.r += light * 0.75f, col.g += light * 0.8f, col.b += light * 0.85f;
            // The town's lights lie on the water as warm smears.
            const float town = Smoothstep(0.55f, 0.62f, u) * (1 - Smoothstep(0.9f, 0.97f, u)) *
                               std::exp(-v * 9) * Smoothstep(0.55f, 0.8f, Fbm(u * 40, v * 30, 13));
            col.r += town * 0.35f, col.g += town * 0.24f, col.b += town * 0.1f;
            c.At(x, y) = col;
        }
    }
    return c;
}

Canvas DrawMoon(int size) {
    Canvas c(size, size);
    const float r = size * 0.42f, centre = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
            const float d = std::hypot(dx, dy);
            const float disc = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            // A thin rim of light, gone well before the picture's edge (the
            // halo is a sprite of its own).
            const float halo = 0.35f * std::exp(-std::max(0.0f, d - r) / (size * 0.015f));
            // Seas on the face: darker patches.
            const float seas = Smoothstep(0.5f, 0.7f, Fbm(x * 0.06f, y * 0.06f, 21));
            const float limb = 1 - 0.25f * std::pow(d / r, 4.0f);
            const float b = (0.93f - 0.2f * seas) * limb;
            Colour col = Rgb(b, b * 0.98f, b * 0.92f, disc);
            if (disc < 1) {
                col = Mix(Rgb(0.8f, 0.85f, 1.0f, halo), col, disc);
                col.a = std::max(disc, halo * (1 - disc));
            }
            c.At(x, y) = col;
        }
    return c;
}

Canvas DrawLantern(int w, int h) {
    Canvas c(w, h);
    // A paper lantern lit from inside: warm, brightest in the middle.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w - 0.5f, v = (y + 0.5f) / h;
            const float halfWidth = 0.36f + 0.1f * std::sin(kPi * v);
            const float body = (1 - Smoothstep(halfWidth - 0.06f, halfWidth, std::abs(u))) *
                               Smoothstep(0.08f, 0.14f, v) * (1 - Smoothstep(0.86f, 0.92f, v));
            const float heat = 1 - std::min(1.0f, std::hypot(u * 1.6f, v - 0.55f) * 1.8f);
            Colour col = Mix(Rgb(0.95f, 0.45f, 0.15f), Rgb(1.0f, 0.92f, 0.6f), std::max(0.0f, heat));
            col.a = body;
            // Ribs of the frame.
            const float rib = std::exp(-std::pow(std::fmod(v * 5, 1.0f) - 0.5f, 2.0f) / 0.004f) * 0.25f;
            col.r *= 1 - rib, col.g *= 1 - rib, col.b *= 1 - rib;
            c.At(x, y) = col;
        }
    // Dark caps top and bottom.
    FillEllipse(c, w / 2.0f, h * 0.11f, w * 0.22f, h * 0.04f, Rgb(0.25f, 0.12f, 0.06f));
    FillEllipse(c, w / 2.0f, h * 0.89f, w * 0.22f, h * 0.04f, Rgb(0.25f, 0.12f, 0.06f));
    return c;
}

Canvas DrawSpark(int size) {
    Canvas c(size, size);
    SoftDot(c, size / 2.0f, size / 2.0f, size / 2.0f, Rgb(1, 1, 1), 2.2f);
    return c;
}

Canvas DrawHull(int w, int h) {
    Canvas c(w, h);
    const auto at = [&](float u, float v) { return Point{u * w, v * h}; };
    // A small cabin with a lit porthole, then the hull: side view, bow to the
    // right, sheer rising to the bow, raked stem, a long keel, a transom.
    FillPolygon(c, {at(0.3f, 0.4f), at(0.31f, 0.16f), at(0.55f, 0.16f), at(0.57f, 0.4f)},
                Rgb(0.3f, 0.22f, 0.16f));
    FillPolygon(c, {at(0.29f, 0.17f), at(0.57f, 0.17f), at(0.57f, 0.12f), at(0.29f, 0.12f)},
                Rgb(0.5f, 0.48f, 0.45f));
    SoftDot(c, 0.47f * w, 0.27f * h, 6, Rgb(1.0f, 0.75f, 0.4f, 0.5f), 1.2f);
    FillEllipse(c, 0.47f * w, 0.27f * h, 2.6f, 2.6f, Rgb(1.0f, 0.85f, 0.55f));
    std::vector<Point> hull;
    for (int i = 0; i <= 16; ++i) { // the sheer, stern to bow
        const float t = i / 16.0f;
        hull.push_back(
            at(0.03f + 0.95f * t, 0.3f + 0.08f * std::sin(kPi * t) * (1 - t) - 0.18f * std::pow(t, 4.0f)));
    }
    for (int i = 0; i <= 8; ++i) { // the stem, raked, curving into the forefoot
        const float t = i / 8.0f;
        hull.push_back(at(0.98f - 0.16f * std::pow(t, 1.6f), 0.12f + 0.7f * t));
    }
    for (int i = 1; i <= 10; ++i) { // the keel, to the stern
        const float t = i / 10.0f;
        hull.push_back(at(0.82f - 0.7f * t, 0.82f + 0.1f * std::sin(kPi * t) - 0.04f * t));
    }
    hull.push_back(at(0.07f, 0.74f)); // the transom
    FillPolygon(c, hull, Rgb(0.07f, 0.09f, 0.12f));
    // A pale band under the sheer, and faint planking.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = c.At(x, y);
            if (p.a <= 0 || y < 0.12f * h || (x > 0.29f * w && x < 0.58f * w && y < 0.41f * h)) continue;
            const float t = std::clamp((x / static_cast<float>(w) - 0.03f) / 0.95f, 0.0f, 1.0f);
            const float sheer = h * (0.3f + 0.08f * std::sin(kPi * t) * (1 - t) - 0.18f * std::pow(t, 4.0f));
            const float band = Smoothstep(2, 3.5f, y - sheer) * (1 - Smoothstep(7, 8.5f, y - sheer));
            p = Mix(p, Rgb(0.62f, 0.58f, 0.5f, p.a), band * 0.85f);
            const float plank = 0.92f + 0.08f * std::sin((y - sheer) * 0.8f);
            p.r *= plank, p.g *= plank, p.b *= plank;
        }
    return c;
}

Canvas DrawSail(int w, int h) {
    Canvas c(w, h);
    // The mast, then a gaff sail beside it, pale in the moonlight.
    const float mast = w * 0.18f;
    FillPolygon(c,
                {{mast - 2.5f, 0},
                 {mast + 2.5f, 0},
                 {mast + 2.5f, static_cast<float>(h)},
                 {mast - 2.5f, static_cast<float>(h)}},
                Rgb(0.12f, 0.1f, 0.09f));
    std::vector<Point> sail = {{mast + 4, h * 0.08f}, {w * 0.92f, h * 0.2f}};
    for (int i = 0; i <= 12; ++i) { // the leech bellies out a little
        const float t = i / 12.0f;
        sail.push_back({w * 0.92f - t * (w * 0.04f) + 6 * std::sin(t * kPi), h * 0.2f + t * (h * 0.68f)});
    }
    sail.push_back({mast + 4, h * 0.9f});
    Canvas cloth(w, h);
    FillPolygon(cloth, sail, Rgb(0.78f, 0.8f, 0.84f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = cloth.At(x, y);
            if (p.a <= 0) continue;
            // Lit from the right (the moon), seams across.
            const float light = 0.72f + 0.28f * (x - mast) / (w - mast);
            const float seam =
                1 - 0.12f * std::exp(-std::pow(std::fmod(y * 0.11f, 1.0f) - 0.5f, 2.0f) / 0.002f);
            p.r *= light * seam, p.g *= light * seam, p.b *= light * seam;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (cloth.At(x, y).a > 0) c.Blend(x, y, cloth.At(x, y), 1);
    return c;
}

Canvas DrawPennant(int w, int h) {
    Canvas c(w, h);
    FillPolygon(c, {{0, 0}, {static_cast<float>(w), h * 0.5f}, {0, static_cast<float>(h)}},
                Rgb(0.72f, 0.2f, 0.18f));
    return c;
}

Canvas DrawLighthouse(int w, int h) {
    Canvas c(w, h);
    // A tapering tower with a dark lantern room and a cap.
    FillPolygon(c,
                {{w * 0.22f, static_cast<float>(h)},
                 {w * 0.34f, h * 0.22f},
                 {w * 0.66f, h * 0.22f},
                 {w * 0.78f, static_cast<float>(h)}},
                Rgb(0.06f, 0.07f, 0.1f));
    for (int band = 0; band < 3; ++band) {
        const float y0 = h * (0.35f + band * 0.2f);
        const float inset = (y0 / h - 0.22f) / 0.78f * w * 0.12f;
        FillPolygon(c,
                    {{w * 0.34f - inset, y0},
                     {w * 0.66f + inset, y0},
                     {w * 0.66f + inset + 1, y0 + h * 0.07f},
                     {w * 0.34f - inset - 1, y0 + h * 0.07f}},
                    Rgb(0.16f, 0.1f, 0.11f));
    }
    FillPolygon(c, {{w * 0.3f, h * 0.22f}, {w * 0.7f, h * 0.22f}, {w * 0.7f, h * 0.1f}, {w * 0.3f, h * 0.1f}},
                Rgb(1.0f, 0.9f, 0.6f));
    FillPolygon(c, {{w * 0.24f, h * 0.1f}, {w * 0.5f, 0}, {w * 0.76f, h * 0.1f}}, Rgb(0.05f, 0.05f, 0.07f));
    return c;
}

// A beam of light from its left end, widening and fading to the right.
Canvas DrawBeam(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h - 0.5f;
            const float spread = 0.08f + 0.42f * u;
            const float across = std::exp(-std::pow(v / spread, 2.0f) * 3.0f);
            const float along = std::pow(1 - u, 1.4f) * Smoothstep(0.0f, 0.03f, u);
            c.At(x, y) = Rgb(1.0f, 0.95f, 0.8f, across * along);
        }
    return c;
}

// The sea's grid: a mesh over the whole wide area from the horizon down,
// whose vertices ride a slow swell. The rows near the horizon barely move,
// as far waves would; frames cover one period, so the loop has no seam.
std::string SeaGridXml() {
    constexpr int kColumns = 16, kRows = 8, kFrames = 12;
    constexpr float kWidth = 1366 + 80, kHeight = 768 - kHorizonY + 40;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- Drawn by qvgen: the harbour's sea, riding a slow swell. -->\n"
                      "<grid texture=\"sea\" frame=\"0\" loop=\"1\" fps=\"1.5\">\n  <frames>\n";
    char line[256];
    for (int f = 0; f < kFrames; ++f) {
        const float phase = 2 * kPi * f / kFrames;
        xml += "    <frame interp=\"0\">\n";
        int id = 0;
        for (int r = 0; r <= kRows; ++r) {
            const float v = static_cast<float>(r) / kRows;
            // Rows closer together near the horizon: perspective.
            const float depth = v * v;
            const float amplitude = r == 0 ? 0.0f : 1.5f + 9.0f * depth;
            for (int col = 0; col <= kColumns; ++col) {
                const float u = static_cast<float>(col) / kColumns;
                const float x = -kWidth / 2 + u * kWidth;
                const float wave =
                    std::sin(phase + u * 9.0f + v * 5.0f) * 0.7f + std::sin(2 * phase - u * 5.0f) * 0.3f;
                const float y = depth * kHeight + amplitude * wave;
                const float tv = std::clamp(depth + (r == 0 ? 0.0f : 0.004f * wave), 0.0f, 1.0f);
                std::snprintf(
                    line, sizeof line,
                    "      <vertex id=\"%d\" pos_x=\"%.2f\" pos_y=\"%.2f\" tu=\"%.4f\" tv=\"%.4f\"/>\n", id++,
                    x, y, u, tv);
                xml += line;
            }
        }
        xml += "    </frame>\n";
    }
    xml += "  </frames>\n  <triangles>\n";
    for (int r = 0; r < kRows; ++r)
        for (int col = 0; col < kColumns; ++col) {
            const int a = r * (kColumns + 1) + col, b = a + 1, d = a + kColumns + 1, e = d + 1;
            std::snprintf(line, sizeof line,
                          "    <triangle vertex_0=\"%d\" vertex_1=\"%d\" vertex_2=\"%d\"/>\n"
                          "    <triangle vertex_0=\"%d\" vertex_1=\"%d\" vertex_2=\"%d\"/>\n",
                          a, b, d, b, e, d);
            xml += line;
        }
    return xml + "  </triangles>\n</grid>\n";
}

// Frame numbers of the harbour atlas.
enum HarbourFrame { Moon, Glow, Lantern, Spark, Hull, Sail, Pennant, Ring, Lighthouse, Beam, Star };

std::string Key(float t, float v, int mode = 0) {
    char text[96];
    std::snprintf(text, sizeof text, "<fr t=\"%g\" v=\"%.5g\" i=\"%d\"/>", t, v, mode);
    return text;
}

// The boat, a complex animation: a container that rocks and bobs with the
// hull, the sail, a lamp at the masthead with its own small particle system,
// a pennant whose grid flutters, and the boat's name; its reflection rocks
// the other way below it. qvtool compiles it into "boat.anm".
std::string BoatXml() {
    const float deg = kPi / 180;
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Drawn by qvgen: the boat of the harbour scene. -->
<animation type="complex" calc_type="0">
  <objs>
    <obj name="reflection" res="harbour" frame="4" pos_x="0" pos_y="44" pos_z="-1"/>
    <obj name="boat" pos_z="0">
      <obj name="sail" res="harbour" frame="5" pos_x="-6" pos_y="-92"/>
      <obj name="hull" res="harbour" frame="4" pos_y="0"/>
      <obj name="pennant" res="harbour" frame="6" pos_x="-52" pos_y="-186" drawoff_x="36"/>
      <obj name="lamp" res="harbour" frame="1" pos_x="-46" pos_y="-36" blendmode="2">
        <ps is_particle_free="0"/>
      </obj>
      <obj name="name" pos_x="46" pos_y="-12">
        <text fname="sans" fsize="11" fstyle="2" r="0.85" g="0.8" b="0.7" format="5"/>
      </obj>
    </obj>
  </objs>
  <funcs>
    <func name="rock" loop="1">
      <obj name="boat">
)";
    // One rock over eight seconds, the bob twice as fast: the loop's ends meet.
    xml += "        <anim tp=\"angle\">" + Key(0, -1.6f * deg, 3) + Key(4, 1.6f * deg, 3) +
           Key(8, -1.6f * deg, 3) + "</anim>\n";
    xml += "        <anim tp=\"pos_y\">" + Key(0, 0, 3) + Key(2, 3.5f, 3) + Key(4, 0, 3) + Key(6, 3.5f, 3) +
           Key(8, 0, 3) + "</anim>\n      </obj>\n";
    xml += "      <obj name=\"reflection\">\n";
    xml += "        <anim tp=\"scale_y\">" + Key(0, -0.55f) + "</anim>\n";
    xml += "        <anim tp=\"angle\">" + Key(0, 1.6f * deg, 3) + Key(4, -1.6f * deg, 3) +
           Key(8, 1.6f * deg, 3) + "</anim>\n";
    // Position tracks are offsets from the object's own position.
    xml += "        <anim tp=\"pos_y\">" + Key(0, 0, 3) + Key(2, -3, 3) + Key(4, 0, 3) + Key(6, -3, 3) +
           Key(8, 0, 3) + "</anim>\n";
    xml += "        <anim tp=\"alpha\">" + Key(0, 0.22f, 3) + Key(3, 0.3f, 3) + Key(5, 0.18f, 3) +
           Key(8, 0.22f, 3) + "</anim>\n      </obj>\n";
    // The lamp flickers softly; its particles rise from it.
    xml += "      <obj name=\"lamp\">\n";
    xml += R"(        <ps ps_fr_index="0" type="rnd" name="lamp" ver="1.3">
          <emit name="motes" playing="1" loop="1" res="harbour" frame_index="3" lifetime="3" preprocess_time="3" blendmode="2">
            <delta pos="3"/>
            <part_count><p t="0" v="6"/></part_count>
            <part_lifetime><p t="0" v="2.5"/></part_lifetime>
            <direction><p t="0" v="1.5708"/></direction>
            <spread><p t="0" v="0.8"/></spread>
            <particles>
              <speed_x><p t="0" v="6"/></speed_x>
              <speed_y><p t="0" v="14"/></speed_y>
              <scale_x><p t="0" v="0.35"/><p t="1" v="0.1"/></scale_x>
              <scale_y><p t="0" v="0.35"/><p t="1" v="0.1"/></scale_y>
              <alpha><p t="0" v="0"/><p t="0.2" v="0.8"/><p t="1" v="0"/></alpha>
              <color_r><p t="0" v="1"/></color_r>
              <color_g><p t="0" v="0.8"/></color_g>
              <color_b><p t="0" v="0.45"/></color_b>
            </particles>
          </emit>
        </ps>
)";
    xml += "        <anim tp=\"scale_x\">" + Key(0, 0.28f) + "</anim>\n";
    xml += "        <anim tp=\"scale_y\">" + Key(0, 0.28f) + "</anim>\n";
    xml += "        <anim tp=\"color_b\">" + Key(0, 0.55f) + "</anim>\n";
    xml += "        <anim tp=\"color_g\">" + Key(0, 0.85f) + "</anim>\n";
    xml += "        <anim tp=\"alpha\">" + Key(0, 0.85f, 3) + Key(1.1f, 0.7f, 3) + Key(1.7f, 0.9f, 3) +
           Key(3.2f, 0.75f, 3) + Key(4.5f, 0.95f, 3) + Key(6.1f, 0.72f, 3) + Key(8, 0.85f, 3) +
           "</anim>\n      </obj>\n";
    // The pennant flutters: its grid's free end waves, the hoist stays put.
    xml += "      <obj name=\"pennant\">\n        <anim tp=\"grid\" loop=\"1\">\n          <triangles>";
    constexpr int kSegments = 4;
    char text[160];
    for (int i = 0; i < kSegments; ++i) {
        const int a = i * 2, b = a + 1, c = a + 2, d = a + 3;
        std::snprintf(text, sizeof text,
                      "<tr v0=\"%d\" v1=\"%d\" v2=\"%d\"/><tr v0=\"%d\" v1=\"%d\" v2=\"%d\"/>", a, c, b, c, d,
                      b);
        xml += text;
    }
    xml += "</triangles>\n";
    constexpr int kKeys = 5;
    for (int k = 0; k < kKeys; ++k) {
        const float phase = 2 * kPi * k / (kKeys - 1);
        std::snprintf(text, sizeof text, "          <fr t=\"%g\"><vertexs>", k * 0.5f);
        xml += text;
        for (int i = 0; i <= kSegments; ++i) {
            const float u = static_cast<float>(i) / kSegments;
            const float wave = 4.0f * u * std::sin(phase - u * 4.0f);
            for (int edge = 0; edge < 2; ++edge) {
                std::snprintf(text, sizeof text, "<v x=\"%.2f\" y=\"%.2f\" tu=\"%.3f\" tv=\"%d\"/>", u * 72,
                              edge * 28 + wave, u, edge);
                xml += text;
            }
        }
        xml += "</vertexs></fr>\n";
    }
    xml += "        </anim>\n      </obj>\n";
    // The boat's name, which scripts may change through its tag.
    xml += "      <obj name=\"name\">\n        <anim tp=\"text\"><fr t=\"0\" v=\"Luna\" "
           "tag=\"boat_name\"/></anim>\n"
           "      </obj>\n";
    xml += "      <obj name=\"hull\"><anim tp=\"pos_y\">" + Key(0, 0) + "</anim></obj>\n";
    xml += "      <obj name=\"sail\"><anim tp=\"pos_y\">" + Key(0, 0) + "</anim></obj>\n";
    xml += "    </func>\n  </funcs>\n</animation>\n";
    return xml;
}

} // namespace

bool DrawHarbour(const fs::path& stage) {
    const fs::path gfx = stage / "assets" / "gfx";
    const fs::path compile = stage / "compile" / "gfx";
    if (!MakeFolder(gfx) || !MakeFolder(compile)) return false;
    if (!WritePng(DrawSky().Crop(0, 0, kSkyWidth, kSkyShownHeight), (gfx / "sky.png").string()) ||
        !WritePng(DrawSea(), (gfx / "sea.png").string()))
        return false;
    // Frame order is the HarbourFrame numbers the scripts and descriptions use.
    const std::vector<std::pair<std::string, Canvas>> shapes = {
        {"moon", DrawMoon(112)},
        {"glow", DrawGlow(256)},
        {"lantern", DrawLantern(36, 46)},
        {"spark", DrawSpark(24)},
        {"hull", DrawHull(220, 64)},
        {"sail", DrawSail(150, 190)},
        {"pennant", DrawPennant(72, 28)},
        {"ring", DrawRing(128)},
        {"lighthouse", DrawLighthouse(44, 150)},
        {"beam", DrawBeam(420, 80)},
        {"star", DrawSparkle(32)},
    };
    if (!WriteAtlas(gfx, "harbour", shapes, 1024)) return false;
    return WriteText(gfx / "sea_grid.xml", SeaGridXml()) && WriteText(compile / "boat.xml", BoatXml());
}
