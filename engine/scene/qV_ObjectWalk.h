#pragma once

// What the tree walks share: the process walk (qV_ObjectProcess.cpp), the
// draw walk (qV_ObjectDraw.cpp) and the input walk (qV_ObjectInput.cpp).

#include <cstddef>
#include <vector>

class qV_Object;

namespace qV_ObjectWalk {

// A frame walks thousands of objects whose memory lies far apart, and each
// step follows pointers (object, animation, keys) that the processor cannot
// guess: asking for them a few objects ahead keeps the walk from waiting on
// one miss after another.
constexpr size_t kObjectsAhead = 8;

// Shared snapshot stack of the walks that run scripts (process, input):
// nested walks append above the enclosing walk's slice and indices stay
// valid when it grows.
inline std::vector<qV_Object*>& Scratch() {
    static std::vector<qV_Object*> scratch;
    return scratch;
}

} // namespace qV_ObjectWalk
