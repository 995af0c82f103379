/*
 * Draws a firefly sprite and writes a looping animation of three objects in the complex animation
 * XML. State turns an angle, scale and pivot into one object's line per frame: a 2x2 matrix of
 * scale times rotation plus a translation that pins a picture point to a target point.
 * MothAnimationXml calls it three times per frame (glow id 0, wings ids 1 and 2), with scale,
 * angle and alpha driven by one sine of the frame's phase, and writes the frame and blend
 * attributes on the first frame only.
 */
#include "qvgen_anims.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265f;

// One picture's state: the 2x2 part scale * rotation(angle), translated so
// that the picture point (px, py) lands on (cx, cy). Pictures are placed by
// their top-left corner.
std::string State(int id, float angle, float scale, float px, float py, float cx, float cy, float alpha,
                  const char* extra) {
    // Points are transformed as row vectors: x' = x*m00 + y*m10 + tx and y' = x*m01 + y*m11 + ty,
    // with the angle in radians.
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    const float m00 = c, m01 = s, m10 = -s, m11 = c;
    // Solving that transform for the translation puts (px, py) exactly on (cx, cy); for example
    // angle 0, scale 0.5, px 96 and cx 0 give tx = -48.
    const float tx = cx - (px * m00 + py * m10);
    const float ty = cy - (px * m01 + py * m11);
    char line[256];
    std::snprintf(
        line, sizeof line,
        "      <object id=\"%d\" m00=\"%.4f\" m01=\"%.4f\" m10=\"%.4f\" m11=\"%.4f\" pos_x=\"%.2f\" "
        "pos_y=\"%.2f\" alp=\"%.3f\"%s/>\n",
        id, m00, m01, m10, m11, tx, ty, alpha, extra);
    return line;
}

} // namespace

Canvas DrawFirefly(int size, float brightness) {
    Canvas c(size, size);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the pixel's centre to the canvas centre in units of half the size, so
            // 1 at the middle of an edge.
            const float d = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            // The halo falls from `brightness` at the centre to 0 at d = 1, so corners stay
            // transparent.
            const float halo = std::pow(std::max(0.0f, 1.0f - d), 2.5f) * brightness;
            // The core is full at the centre and gone by d = 0.18, scaled from 0.4 (unlit) to 1
            // (full brightness); it also moves the tint from yellow-green toward near-white.
            const float core = (1.0f - Smoothstep(0.0f, 0.18f, d)) * (0.4f + 0.6f * brightness);
            const Colour tint = Mix(Colour{0.75f, 1.0f, 0.35f, 1}, Colour{1.0f, 1.0f, 0.85f, 1}, core);
            c.At(x, y) = {tint.r, tint.g, tint.b, std::clamp(halo * 0.8f + core, 0.0f, 1.0f)};
        }
    return c;
}

std::string MothAnimationXml(int frames, int fps) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- Drawn by qvgen: a moth beating its wings around a small glow. -->\n"
                      "<animation version=\"1\" fps=\"" +
                      std::to_string(fps) +
                      "\" loop=\"1\" color_r=\"0.95\" color_g=\"0.85\" color_b=\"1\">\n"
                      "  <objects>\n"
                      "    <object res=\"shapes\" type=\"frametexture\" w=\"192\" h=\"192\" id=\"glow\"/>\n"
                      "    <object res=\"shapes\" type=\"frametexture\" w=\"48\" h=\"96\" id=\"left\"/>\n"
                      "    <object res=\"shapes\" type=\"frametexture\" w=\"48\" h=\"96\" id=\"right\"/>\n"
                      "  </objects>\n  <frames>\n";
    for (int i = 0; i < frames; ++i) {
        // The phase runs once around the circle per loop, so the last frame leads smoothly into
        // the first; beat stays in 0..1 and the wing angle in 0.45..1.45 radians (frame 0: beat
        // 0.5, open 0.95).
        const float phase = 2 * kPi * i / frames;
        const float beat = 0.5f + 0.5f * std::sin(phase);
        const float open = 0.45f + 1.0f * beat;
        xml += "    <frame>\n";
        // The glow: frame 0 of the atlas, additive, breathing with the wings.
        // Frame selector and blend mode carry over from the first frame.
        const bool first = i == 0;
        // Pivot (96, 96) is the centre of the 192 x 192 glow; all three objects are pinned to the
        // origin.
        xml += State(0, 0, 0.22f + 0.05f * beat, 96, 96, 0, 0, 0.55f + 0.3f * beat,
                     first ? " frame=\"0\" blendmode=\"2\"" : "");
        // The wings: petals hinged at their base, mirrored.
        xml += State(1, -open, 0.55f, 24, 92, 0, 0, 0.8f, first ? " frame=\"2\"" : "");
        xml += State(2, open, 0.55f, 24, 92, 0, 0, 0.8f, first ? " frame=\"2\"" : "");
        xml += "    </frame>\n";
    }
    return xml + "  </frames>\n</animation>\n";
}
