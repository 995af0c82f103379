#include "engine/scene/qV_Sprite.h"

#include "engine/core/qV_Engine.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"

#include <cmath>

qV_Sprite::~qV_Sprite() = default;

void qV_Sprite::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    int32_t frame = 0;
    if (table.ReadInt("frame", frame)) SetFrame(frame);
}

void qV_Sprite::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    table.SetInt("frame", localParams.frame);
}

qV_Rect qV_Sprite::GetDrawRect() const {
    return texture ? texture->GetFrameRect(localParams.frame) : qV_Rect{};
}

bool qV_Sprite::HitTest(float x, float y, const qV_DrawParams& params) const {
    if (!inputRectSet && texture) return texture->HitTestPixel(x, y, params);
    return qV_Object::HitTest(x, y, params);
}

void qV_Sprite::LoadGraphics() {
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    qV_ResHub* hub = qV_Engine().resHub;
    texture = hub ? hub->GetTexture(res) : nullptr;
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(localParams.frame);
}

void qV_Sprite::UnloadGraphics() {
    if (!graphicsLoaded) return;
    texture.reset();
    graphicsLoaded = false;
}

namespace {

// Whether the quad DrawTexture would make for rect under params lies wholly
// outside the clip (the screen, the render target or a crop rectangle). Its
// four corners are transformed as the renderer does, so rotation, scale and
// any attach type are followed exactly; a pixel of margin covers the
// rounding of the clip to whole pixels. NaN never culls.
bool OutsideClip(const qV_Rect& rect, const qV_DrawParams& params, const qV_Rect& clip) {
    const float left = rect.x + params.drawoff_x, top = rect.y + params.drawoff_y;
    const float xs[2] = {left, left + rect.w}, ys[2] = {top, top + rect.h};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        params.matrix.TransformPoint(xs[i & 1], ys[i >> 1], x, y);
        if (std::isnan(x) || std::isnan(y)) return false;
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    constexpr float kMargin = 1.0f;
    return maxX < clip.x - kMargin || minX > clip.x + clip.w + kMargin || maxY < clip.y - kMargin ||
           minY > clip.y + clip.h + kMargin;
}

} // namespace

void qV_Sprite::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    // Nothing to see: fully transparent, or outside everything drawn to.
    // Skipping here also keeps such a sprite from breaking the batch.
    if (!texture || params.alpha <= 0) return;
    if (OutsideClip(texture->GetFrameRect(params.frame), params, render.GetClipRect())) return;
    render.DrawTexture(texture, params);
}

void qV_Sprite::SetFrame(int frame) {
    localParams.frame = frame;
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(frame);
}
