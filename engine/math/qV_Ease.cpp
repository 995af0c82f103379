/*
 * Maps a script float to an easing code and shapes 0..1 progress with sine curves; EaseBetween
 * applies that shaped progress between two values.
 */
#include "engine/math/qV_Ease.h"

#include <cmath>

namespace {
constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;
} // namespace

int32_t EaseFromCode(float code) {
    if (std::fabs(code - 1.0f) < 0.0001f) return Ease_In;
    if (std::fabs(code - 2.0f) < 0.0001f) return Ease_Out;
    if (std::fabs(code - 3.0f) < 0.0001f) return Ease_InOut;
    return Ease_Linear;
}

float ApplyEase(int32_t ease, float t) {
    switch (ease) {
    case Ease_In:
        // A quarter sine lifted by one: t=0 gives sin(-π/2)+1 = 0 and t=1 gives 1, so it starts
        // slow and ends fast.
        return std::sin(t * kHalfPi - kHalfPi) + 1.0f;
    case Ease_Out:
        return std::sin(t * kHalfPi);
    case Ease_InOut:
        return (std::sin(t * kPi - kHalfPi) + 1.0f) * 0.5f;
    default:
        return t;
    }
}
