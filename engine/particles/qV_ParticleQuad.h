#pragma once

// The quad an emitter particle is drawn as, shared by the drawing and the
// tests that compare it with other ways of drawing the same particles.

#include "engine/math/qV_DrawParams.h"
#include "engine/particles/qV_PartSysRecords.h"
#include "engine/render/qV_Render.h"

#include <algorithm>
#include <cmath>

// The corners of the emitter's picture (one atlas frame or the whole
// texture) and their texture coordinates: left-top, right-top, left-bottom,
// right-bottom.
struct qV_ParticleQuadShape {
    float xs[4], ys[4], us[4], vs[4];

    qV_ParticleQuadShape(const qV_Rect& rect, const qV_Rect& uv)
        : xs{rect.x, rect.x + rect.w, rect.x, rect.x + rect.w}, ys{rect.y, rect.y, rect.y + rect.h,
                                                                   rect.y + rect.h},
          us{uv.x, uv.x + uv.w, uv.x, uv.x + uv.w}, vs{uv.y, uv.y, uv.y + uv.h, uv.y + uv.h} {}
};

// Writes the positions of particle p's four corners: scale, then rotation
// (the engine's sense), then the particle's position; then the object's
// transform unless the particles live in the world (free).
inline void qV_ParticleCornerPositions(const qV_Particle& p, const qV_ParticleQuadShape& shape,
                                       const qV_DrawParams& params, bool free, qV_Vertex* out) {
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    for (int i = 0; i < 4; ++i) {
        const float x = shape.xs[i] * p.scaleX, y = shape.ys[i] * p.scaleY;
        const float lx = x * c + y * s + p.x, ly = -x * s + y * c + p.y;
        if (free) {
            out[i].x = lx;
            out[i].y = ly;
        } else {
            params.matrix.TransformPoint(lx, ly, out[i].x, out[i].y);
        }
    }
}

// The rest of the corners: texture coordinates, the particle's colour
// under the object's, and `alpha` (the particle's under the object's)
// clamped to at most 1.
inline void qV_ParticleCornerColours(const qV_Particle& p, const qV_ParticleQuadShape& shape,
                                     const qV_DrawParams& params, float alpha, qV_Vertex* out) {
    const float r = p.red * params.color_r, g = p.green * params.color_g, b = p.blue * params.color_b;
    const float a = std::min(alpha, 1.0f);
    for (int i = 0; i < 4; ++i) {
        out[i].u = shape.us[i];
        out[i].v = shape.vs[i];
        out[i].r = r;
        out[i].g = g;
        out[i].b = b;
        out[i].a = a;
    }
}
