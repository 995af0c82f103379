/*
 * Routes input events down the object tree and decides which object a pointer event lands on.
 * DispatchInput composes this object's draw params from its parent's and marks the event clipped
 * when it falls outside the crop rectangle. It then hands the event to the children, from the last
 * drawn to the first, and only after that to OnMouse, so a child that claimed the hit wins over
 * its parent. Intersects and HitTestFrom do not use the draw walk's matrices: they compose world
 * matrices up the ancestor chain.
 */
#include "engine/scene/qV_Object.h"

#include "engine/core/qV_InputEvent.h"
#include "engine/scene/qV_ObjectWalk.h"

namespace {

// Corners are taken in the order top-left, top-right, bottom-right, bottom-left, each mapped
// through m into the space m leads to.
void Corners(const qV_Rect& r, const qV_Matrix& m, float xs[4], float ys[4]) {
    const float lx[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
    const float ly[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
    for (int i = 0; i < 4; ++i)
        m.TransformPoint(lx[i], ly[i], xs[i], ys[i]);
}

// True as soon as one corner of a lies inside b. Intersects runs it in both directions, so a
// rectangle lying wholly inside the other is still found.
bool AnyCornerInside(const qV_Rect& a, const qV_Matrix& ma, const qV_Rect& b, const qV_Matrix& mb) {
    float xs[4], ys[4];
    Corners(a, ma, xs, ys);
    for (int i = 0; i < 4; ++i)
        if (PointInTransformedRect(xs[i], ys[i], b.x, b.y, b.w, b.h, mb)) return true;
    return false;
}

} // namespace

bool qV_Object::HitTest(float x, float y, const qV_DrawParams& params) const {
    return PointInTransformedRect(x, y, inputRect.x, inputRect.y, inputRect.w, inputRect.h, params.matrix);
}

qV_Object* qV_Object::DispatchInput(const qV_InputEvent& event, qV_Object* hit,
                                    const qV_DrawParams& parentParams) {
    // With input off, neither the object nor its subtree is tested, and the incoming hit passes
    // through unchanged.
    if (!input) return hit;
    qV_TreeWalkGuard guard; // handlers below may destroy anything, this object included
    qV_DrawParams p;
    // The matrix is composed fresh rather than taken from the draw cache, and this also clears
    // drawCacheValid.
    GetDrawParams(p, parentParams, 0);
    qV_InputEvent local = event;
    // A clipped event is still dispatched to the children, but the flag keeps every OnMouse below
    // from claiming it.
    if (cropRectSet &&
        !PointInTransformedRect(event.x, event.y, cropRect.x, cropRect.y, cropRect.w, cropRect.h, p.matrix))
        local.clipped = true;
    if (inputChildren) hit = DispatchInputToChildren(local, hit, p);
    // A handler below may have destroyed this object; it then takes no event itself, but a child's
    // hit is still returned.
    if (IsDestroyed()) return hit;
    const bool own = OnMouse(local, hit, p);
    // A child's hit takes precedence, so a hit on this object counts only when nothing below
    // claimed it.
    if (hit) return hit;
    return own ? this : nullptr;
}

bool qV_Object::OnMouse(const qV_InputEvent& event, qV_Object* hit, const qV_DrawParams& params) {
    if (event.type == qV_InputType::KeyDown || event.type == qV_InputType::KeyUp) return false;
    // A hit claimed by a later sibling or a child stops every object drawn beneath it.
    if (hit || event.clipped) return false;
    if (!HitTest(event.x, event.y, params)) return false;
    const qV_PointerTargets& targets = PointerTargets();
    // The dragged object is no target for itself, so the objects under it can report the drop
    // position.
    if (targets.dragged == this) return false;
    // While something is dragged, being under the pointer still counts as a hit, but no button
    // handler runs.
    if (!targets.dragged) {
        if (event.type == qV_InputType::LeftButtonDown)
            CallEventHandler(Event_MDown);
        else if (event.type == qV_InputType::LeftButtonUp)
            CallEventHandler(Event_MUp);
    }
    return true;
}

bool qV_Object::Intersects(qV_Object* other) {
    if (!other) return false;
    const qV_Matrix ma = GetWorldMatrix();
    const qV_Matrix mb = other->GetWorldMatrix();
    return AnyCornerInside(inputRect, ma, other->inputRect, mb) ||
           AnyCornerInside(other->inputRect, mb, inputRect, ma);
}

bool qV_Object::HitTestFrom(float x, float y, qV_Object* ancestor) {
    return HitTest(x, y, ComposeFromAncestors(ancestor));
}

qV_Object* qV_Object::DispatchInputToChildren(const qV_InputEvent& event, qV_Object* hit,
                                              const qV_DrawParams& params) {
    auto& scratch = qV_ObjectWalk::Scratch();
    const size_t begin = scratch.size();
    scratch.insert(scratch.end(), children.begin(), children.end());
    const size_t end = scratch.size();
    // The loop goes from the end, so the topmost child is asked first, and it stops once a handler
    // has destroyed this object.
    for (size_t i = end; i > begin && !IsDestroyed(); --i) {
        qV_Object* child = scratch[i - 1];
        if (child->IsDestroyed()) continue;
        // A hit whose handler destroyed it still ends the search: the click
        // does not fall through to what lies below.
        hit = child->DispatchInput(event, hit, params);
    }
    // Nested dispatches push their own slices above begin, so cutting back to begin drops only
    // this call's snapshot.
    scratch.resize(begin);
    return hit;
}
