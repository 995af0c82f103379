#pragma once

#include "engine/math/qV_Matrix.h"

#include <cstdint>

// An object's own draw state ("localParams"): what it hands on besides the
// blur, grayscale flag and matrix, which the tree composes.
struct qV_LocalDrawParams {
    int frame = 0;     // frame selector for atlas textures (index or alias)
    int blendmode = 0; // 2 additive, 3 darken, 4 multiply, others normal
    float alpha = 1.0f;
    float color_r = 1.0f, color_g = 1.0f, color_b = 1.0f;
    float drawoff_x = 0.0f, drawoff_y = 0.0f;
};

// The draw state passed down the object tree while drawing and hit testing,
// and handed to the renderer.
struct qV_DrawParams : qV_LocalDrawParams {
    int32_t grayscale = 0;
    float blur = 0.0f;
    qV_Matrix matrix;
};

// The tint a parent passes on: alpha and colour multiplied into the child's.
inline void qV_ComposeTint(qV_LocalDrawParams& into, const qV_LocalDrawParams& parent) {
    into.alpha *= parent.alpha;
    into.color_r *= parent.color_r;
    into.color_g *= parent.color_g;
    into.color_b *= parent.color_b;
}

// Everything but the matrix that a parent's state passes on: the tint, the
// blur added, and grayscale once either asks for it.
inline void qV_ComposeInherited(qV_DrawParams& into, const qV_DrawParams& parent) {
    qV_ComposeTint(into, parent);
    into.blur += parent.blur;
    into.grayscale = (into.grayscale || parent.grayscale) ? 1 : 0;
}
