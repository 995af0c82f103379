#include "engine/scene/qV_Sprite.h"

#include "engine/core/qV_Engine.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"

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

void qV_Sprite::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    if (texture) render.DrawTexture(texture, params);
}

void qV_Sprite::SetFrame(int frame) {
    localParams.frame = frame;
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(frame);
}
