#include "engine/scene/qV_Object.h"

#include "engine/render/qV_Render.h"
#include "engine/scene/qV_ObjectWalk.h"

#include <cmath>

namespace {

// Scale · Rotate · Translate in closed form; (1, 1), 0 and (0, 0) parts drop out.
qV_Matrix ScaleRotateTranslate(float sx, float sy, float a, float tx, float ty) {
    qV_Matrix m;
    if (a != 0) {
        const float c = std::cos(a), s = std::sin(a);
        m.m[0][0] = sx * c;
        m.m[0][1] = -sx * s;
        m.m[1][0] = sy * s;
        m.m[1][1] = sy * c;
    } else {
        m.m[0][0] = sx;
        m.m[1][1] = sy;
    }
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    return m;
}

// local · parent for a local matrix of the form ScaleRotateTranslate builds
// (2D affine: only m00, m01, m10, m11, m30, m31 vary). The terms a full
// product would add are exact zeros, so the result is the same.
qV_Matrix AffineTimes(const qV_Matrix& l, const qV_Matrix& p) {
    qV_Matrix r;
    for (int j = 0; j < 4; ++j) {
        r.m[0][j] = l.m[0][0] * p.m[0][j] + l.m[0][1] * p.m[1][j];
        r.m[1][j] = l.m[1][0] * p.m[0][j] + l.m[1][1] * p.m[1][j];
        r.m[2][j] = p.m[2][j];
        r.m[3][j] = l.m[3][0] * p.m[0][j] + l.m[3][1] * p.m[1][j] + p.m[3][j];
    }
    return r;
}

} // namespace

qV_Matrix qV_Object::BuildLocalMatrix(int mode) const {
    const float sx = scale_x * animScale.sx, sy = scale_y * animScale.sy;
    const float tx = pos_x + animOffset.dx, ty = pos_y + animOffset.dy;
    switch (mode) {
    case 0:
        return ScaleRotateTranslate(sx, sy, ang + animOffset.dang, tx, ty);
    case 1:
        return ScaleRotateTranslate(sx, sy, 0, tx, ty);
    case 2:
        return ScaleRotateTranslate(1, 1, 0, tx, ty);
    default:
        return qV_Matrix{};
    }
}

static_assert(sizeof(qV_DrawParams) == 10 * sizeof(float) + sizeof(qV_Matrix),
              "a new draw-state field must be composed in ComposeState");

void qV_Object::ComposeState(qV_DrawParams& out, const qV_DrawParams& parentParams) const {
    // Field by field: the matrix is the caller's to set.
    out.frame = localParams.frame;
    out.blendmode = localParams.blendmode;
    out.drawoff_x = localParams.drawoff_x;
    out.drawoff_y = localParams.drawoff_y;
    out.alpha = animParams.alpha;
    out.color_r = animParams.color_r;
    out.color_g = animParams.color_g;
    out.color_b = animParams.color_b;
    qV_ComposeTint(out, localParams);
    out.blur = blur_radius;
    out.grayscale = grayscale;
    qV_ComposeInherited(out, parentParams);
}

void qV_Object::GetDrawParams(qV_DrawParams& out, const qV_DrawParams& parentParams, int mode) {
    ComposeState(out, parentParams);
    qV_Matrix local;
    if (mode == 0) {
        // localDirty says the transform changed since the last build. An
        // object that changed again is likely to change next frame too (an
        // animation): its matrix is built but not stored, which spares a
        // cache line per moving object per frame. Once it holds still for a
        // frame the matrix is stored and reused.
        if (localDirty) {
            local = BuildLocalMatrix(0);
            localDirty = false;
            localCached = false;
        } else if (!localCached) {
            localMatrix = BuildLocalMatrix(0);
            localCached = true;
            local = localMatrix;
        } else {
            local = localMatrix;
        }
    } else {
        local = BuildLocalMatrix(mode);
    }

    const qV_Object* dragged = PointerTargets().dragged;
    qV_Matrix m;
    switch (attachtype) {
    case Attach_Full:
        m = AffineTimes(local, parentParams.matrix);
        break;
    case Attach_ScaleAndPosition:
    case Attach_PositionOnly:
    case Attach_GrandparentOnly: {
        const qV_Matrix grand = (parent && parent->parent) ? parent->parent->worldMatrix : qV_Matrix{};
        // The parent's partial transform is computed without disturbing the
        // world matrix it composed for this frame.
        const qV_Matrix partial = parent ? parent->BuildLocalMatrix(attachtype) : qV_Matrix{};
        qV_Matrix frame = AffineTimes(partial, grand);
        // A dragged parent is drawn at the drag position instead of its own
        // translation; children that keep its position go with it.
        if (parent && attachtype != Attach_GrandparentOnly && dragged == parent) {
            frame.m[3][0] = parent->dragPos.x;
            frame.m[3][1] = parent->dragPos.y;
        }
        m = AffineTimes(local, frame);
        break;
    }
    default:
        m = local;
        break;
    }
    if (dragged == this && mode != 3) {
        m.m[3][0] = dragPos.x;
        m.m[3][1] = dragPos.y;
    }
    worldMatrix = m;
    out.matrix = m;
    // worldMatrix may now come from other parent params (hit testing).
    drawCacheValid = false;
}

void qV_Object::GetDrawParamsForDraw(qV_DrawParams& out, const qV_DrawParams& parentParams) {
    // Alpha, colour and the rest cost a few products: always fresh. The
    // matrix (worldMatrix, as the last draw composed it) is kept while the
    // local matrix stands and the parent's is the one it was composed under,
    // so a change anywhere above shows up here (and, through this matrix,
    // below) on the next draw. Other attach types read the grandparent's
    // last world matrix, and a dragged object follows the pointer: those are
    // composed every time.
    const bool cacheable = attachtype == Attach_Full && PointerTargets().dragged != this;
    if (cacheable && drawCacheValid && !localDirty && parentParams.matrix == drawParentMatrix) {
        ComposeState(out, parentParams);
        out.matrix = worldMatrix;
        return;
    }
    // An object whose own transform changes every frame (an animation)
    // would never reuse the key: it is kept only once the local matrix
    // stood still since the last draw.
    const bool settled = !localDirty;
    GetDrawParams(out, parentParams, 0);
    if (cacheable && settled) {
        drawParentMatrix = parentParams.matrix;
        drawCacheValid = true;
    }
}

qV_DrawParams qV_Object::ComposeFromAncestors(const qV_Object* stop) {
    // This object, then its parents up to (not including) stop.
    std::vector<qV_Object*> chain{this};
    for (qV_Object* p = parent; p && p != stop; p = p->parent)
        chain.push_back(p);
    qV_DrawParams params;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        qV_DrawParams next;
        (*it)->GetDrawParams(next, params, 0);
        params = next;
    }
    return params;
}

qV_Matrix qV_Object::GetWorldMatrix() {
    return ComposeFromAncestors(nullptr).matrix;
}

qV_Matrix qV_Object::GetChildMatrix(qV_Object* child) {
    qV_Matrix zero;
    for (auto& row : zero.m)
        for (float& v : row)
            v = 0;
    if (!child || child->parent != this) return zero;
    qV_DrawParams out;
    child->GetDrawParams(out, qV_DrawParams{}, 0);
    return out.matrix;
}

void qV_Object::GetChildScale(const qV_Object* child, float& sx, float& sy) const {
    if (child && child->parent == this) {
        sx = child->scale_x;
        sy = child->scale_y;
    } else {
        sx = sy = 1;
    }
}

void qV_Object::Draw(qV_Render& render, const qV_DrawParams& parentParams) {
    if (!visible) return;
    qV_DrawParams p;
    GetDrawParamsForDraw(p, parentParams);
    bool pushed = false;
    if (cropRectSet) {
        const auto& m = p.matrix.m;
        const float x = m[0][0] * cropRect.x + m[1][0] * cropRect.y + m[3][0];
        const float y = m[0][1] * cropRect.x + m[1][1] * cropRect.y + m[3][1];
        const float w = cropRect.w * std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
        const float h = cropRect.h * std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);
        pushed = render.PushClipRect(x, y, w, h);
    }
    DrawSelf(render, p);
    if (drawChildren) DrawChildren(render, p);
    if (pushed) render.PopClipRect();
}

namespace {

using qV_ObjectWalk::kObjectsAhead;

// The fields the walks read lead the object (see qV_Object): its first
// three lines; drawing also reads or writes a matrix or two.
void PrefetchObject(const qV_Object* o) {
    const char* at = reinterpret_cast<const char*>(o);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
}

// Drawing also writes the world matrix (or reads it, for an object that
// stands still).
void PrefetchForDraw(const qV_Object* o) {
    PrefetchObject(o);
    __builtin_prefetch(&o->worldMatrix);
}

} // namespace

void qV_Object::DrawSelf(qV_Render&, const qV_DrawParams&) {}

void qV_Object::DrawChildren(qV_Render& render, const qV_DrawParams& params) {
    // Drawing runs no scripts, so the list cannot change under us.
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kObjectsAhead < count) PrefetchForDraw(children[i + kObjectsAhead]);
        children[i]->Draw(render, params);
    }
}
