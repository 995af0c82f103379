#include "engine/scene/qV_Sprite.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_Engine.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_FieldTable.h"

#include <cmath>

qV_Sprite::~qV_Sprite() = default;

namespace {

const qV_Field<qV_Sprite> kFields[] = {
    qV_SetterField<qV_Sprite>(
        "frame", [](const qV_Sprite& s) -> int32_t { return s.GetFrame(); },
        [](qV_Sprite& s, int32_t frame) { s.SetFrame(frame); },
        "The atlas frame shown, when res names an atlas (its XML); 0 is the first frame."),
};

} // namespace

void qV_Sprite::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    qV_ReadFields<qV_Sprite>(kFields, table, *this);
}

void qV_Sprite::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    qV_WriteFields<qV_Sprite>(kFields, table, *this);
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
// outside the clip (the screen, the render target or a crop rectangle). The
// quad's bounds come from its centre and the matrix's absolute terms, so
// rotation, scale and any attach type are followed exactly; a pixel of
// margin covers rounding and the clip's snapping to whole pixels. NaN never
// culls (every comparison with it is false).
bool OutsideClip(const qV_Rect& rect, const qV_DrawParams& params, const qV_Rect& clip) {
    const auto& m = params.matrix.m;
    const float hw = rect.w * 0.5f, hh = rect.h * 0.5f;
    const float cx = rect.x + params.drawoff_x + hw, cy = rect.y + params.drawoff_y + hh;
    const float x = m[0][0] * cx + m[1][0] * cy + m[3][0];
    const float y = m[0][1] * cx + m[1][1] * cy + m[3][1];
    constexpr float kMargin = 1.0f;
    const float ex = std::fabs(m[0][0] * hw) + std::fabs(m[1][0] * hh) + kMargin;
    const float ey = std::fabs(m[0][1] * hw) + std::fabs(m[1][1] * hh) + kMargin;
    return x + ex < clip.x || x - ex > clip.x + clip.w || y + ey < clip.y || y - ey > clip.y + clip.h;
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

std::span<const qV_PropertyDoc> qV_Sprite::PropertyDocs() {
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs<qV_Sprite>(kFields);
    return docs;
}
