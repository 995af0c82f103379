/*
 * Gives a texture's default geometry: one frame centred on the origin, UVs covering the image's
 * share of the device texture, and no transparent pixels. As a result, HitTestPixel is only the
 * transformed-rectangle test unless a subclass overrides IsTransparentAt.
 */
#include "engine/render/qV_Texture.h"

#include "engine/math/qV_DrawParams.h"
#include "engine/math/qV_Whole.h"

qV_Rect qV_Texture::GetFrameRect(int) const {
    return {-GetWidth() / 2, -GetHeight() / 2, GetWidth(), GetHeight()};
}

qV_Rect qV_Texture::GetUVRect(int) const {
    const float tw = GetTexWidth(), th = GetTexHeight();
    // A 100-wide image in a 128-wide texture gives 100/128 = 0.78125; a zero texture size gives 0
    // rather than dividing.
    return {0, 0, tw > 0 ? GetWidth() / tw : 0, th > 0 ? GetHeight() / th : 0};
}

bool qV_Texture::IsTransparentAt(int, int) const {
    return false;
}

bool qV_Texture::ToFrameLocal(float x, float y, const qV_DrawParams& params, qV_Rect& rect, float& lx,
                              float& ly) const {
    rect = GetFrameRect(params.frame);
    qV_Matrix m = params.matrix;
    if (params.drawoff_x != 0 || params.drawoff_y != 0)
        m = qV_Matrix::Translation(params.drawoff_x, params.drawoff_y) * m;
    if (!PointInTransformedRect(x, y, rect.x, rect.y, rect.w, rect.h, m)) return false;
    qV_Matrix inv;
    // A singular matrix (such as zero scale) cannot map the point back, so it counts as a miss.
    if (!m.Inverse(inv)) return false;
    inv.TransformPoint(x, y, lx, ly);
    return true;
}

bool qV_Texture::HitTestPixel(float x, float y, const qV_DrawParams& params) const {
    qV_Rect rect;
    float lx = 0, ly = 0;
    if (!ToFrameLocal(x, y, params, rect, lx, ly)) return false;
    // Shifts by the frame origin: in a 64x64 frame at -32,-32, local (0,0) is pixel (32,32).
    return !IsTransparentAt(qV_TruncateToInt<int>(lx - rect.x), qV_TruncateToInt<int>(ly - rect.y));
}
