// The per-frame walk: every active object's Update, then its children's.

#include "engine/scene/qV_Object.h"

#include "engine/core/qV_FrameTime.h"
#include "engine/scene/qV_ObjectWalk.h"

namespace {

using qV_ObjectWalk::kObjectsAhead;

// The process walk reads the first line of every object, the next two of
// those that animate.
void PrefetchForProcess(const qV_Object* o) {
    __builtin_prefetch(o);
}

// Once the object's first line is near, what its animations will read: the
// first line of each (see qV_ObjAnimation), and the object's next two lines
// that the animation step writes. The walk's guard keeps even a destroyed
// object's memory alive.
void PrefetchAnimations(const qV_Object* o) {
    if (o->IsDestroyed() || o->animations.empty()) return;
    const char* at = reinterpret_cast<const char*>(o);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
    for (const qV_ObjAnimation& a : o->animations)
        __builtin_prefetch(&a);
}

} // namespace

void qV_Object::Process(const qV_FrameTime& frameTime) {
    SortChildren();
    if (!active) return;
    qV_TreeWalkGuard guard;
    Update(frameTime);
    if (IsDestroyed() || !processChildren) return;
    auto& scratch = qV_ObjectWalk::Scratch();
    const size_t begin = scratch.size();
    scratch.insert(scratch.end(), children.begin(), children.end());
    const size_t end = scratch.size();
    const uint32_t version = childListVersion;
    for (size_t i = begin; i < end && !IsDestroyed(); ++i) {
        if (i + 2 * kObjectsAhead < end) PrefetchForProcess(scratch[i + 2 * kObjectsAhead]);
        if (i + kObjectsAhead < end) PrefetchAnimations(scratch[i + kObjectsAhead]);
        qV_Object* child = scratch[i];
        // Destroying, detaching or moving a child changes our list; while
        // it stands, every child of the snapshot is still ours and alive.
        if (childListVersion != version && (child->IsDestroyed() || child->parent != this)) continue;
        child->Process(frameTime);
    }
    scratch.resize(begin);
}
