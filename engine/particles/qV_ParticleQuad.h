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

// Writes the positions of a particle's four corners: scale, then rotation
// (the engine's sense), then the particle's position; then the object's
// transform unless the particles live in the world (free).
inline void qV_ParticleCornerPositions(float px, float py, float scaleX, float scaleY, float angle,
                                       const qV_ParticleQuadShape& shape, const qV_DrawParams& params,
                                       bool free, qV_Vertex* out) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        const float x = shape.xs[i] * scaleX, y = shape.ys[i] * scaleY;
        const float lx = x * c + y * s + px, ly = -x * s + y * c + py;
        if (free) {
            out[i].x = lx;
            out[i].y = ly;
        } else {
            params.matrix.TransformPoint(lx, ly, out[i].x, out[i].y);
        }
    }
}

inline void qV_ParticleCornerPositions(const qV_Particle& p, const qV_ParticleQuadShape& shape,
                                       const qV_DrawParams& params, bool free, qV_Vertex* out) {
    qV_ParticleCornerPositions(p.x, p.y, p.scaleX, p.scaleY, p.angle, shape, params, free, out);
}

// The rest of the corners: texture coordinates, the particle's colour
// under the object's, and `alpha` (the particle's under the object's)
// clamped to at most 1.
inline void qV_ParticleCornerColours(float red, float green, float blue, const qV_ParticleQuadShape& shape,
                                     const qV_DrawParams& params, float alpha, qV_Vertex* out) {
    const float r = red * params.color_r, g = green * params.color_g, b = blue * params.color_b;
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

inline void qV_ParticleCornerColours(const qV_Particle& p, const qV_ParticleQuadShape& shape,
                                     const qV_DrawParams& params, float alpha, qV_Vertex* out) {
    qV_ParticleCornerColours(p.red, p.green, p.blue, shape, params, alpha, out);
}
