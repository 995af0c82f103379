// The memory layout the per-frame walks rely on (README, "How the scene
// keeps its memory"), checked where the compiler can see it. qV_Object has
// a vtable, so offsetof is only conditionally supported; GCC and Clang give
// the plain offsets for a class without virtual bases, which is all these
// checks need.

#include "engine/scene/qV_ObjAnimation.h"
#include "engine/scene/qV_Object.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Every object starts a cache line of its own.
static_assert(alignof(qV_Object) == 64);
// Line 0: what the process walk reads of every object, children, animations
// and flags (the private flags too: the transform starts line 1 only if
// they fit).
static_assert(offsetof(qV_Object, children) + sizeof(qV_Object::children) <= 64);
static_assert(offsetof(qV_Object, animations) + sizeof(qV_Object::animations) <= 64);
static_assert(offsetof(qV_Object, localDirty) < 64);
static_assert(offsetof(qV_Object, pos_x) == 64);
// Lines 1 and 2: the transform, the relative animation values and the
// object's own draw params, up to the world matrix on line 3.
static_assert(offsetof(qV_Object, animOffset) >= 64 && offsetof(qV_Object, animScale) < 192);
static_assert(offsetof(qV_Object, localParams) + sizeof(qV_Object::localParams) <= 192);
static_assert(offsetof(qV_Object, grayscale) < 192);
static_assert(offsetof(qV_Object, worldMatrix) == 192);
// Then the matrices, one line each; names, handlers and the rest after them.
static_assert(sizeof(qV_Matrix) == 64);
static_assert(offsetof(qV_Object, localMatrix) % 64 == 0);
static_assert(offsetof(qV_Object, name) >= offsetof(qV_Object, localMatrix) + sizeof(qV_Matrix));

// An animation is a 192-byte record on a line of its own whose first line
// holds what a frame reads: the kind, the relative flag and the track's
// flags, clock and current span.
static_assert(alignof(qV_ObjAnimation) == 64 && sizeof(qV_ObjAnimation) == 192);
static_assert(offsetof(qV_ObjAnimation, kind) == 0 && offsetof(qV_ObjAnimation, relative) < 64);
static_assert(offsetof(qV_ObjAnimation, track) + offsetof(qV_KeyTrack, elapsed) + sizeof(float) <= 64);

#pragma GCC diagnostic pop
