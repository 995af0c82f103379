#pragma once

#include <cstdint>

// Easing codes carried by animation keys; they shape the way towards a key.
enum qV_Ease : int32_t { Ease_Linear = 0, Ease_In = 1, Ease_Out = 2, Ease_InOut = 3 };

// The easing code a script float stands for: 1, 2 or 3 within 0.0001, else linear.
int32_t EaseFromCode(float code);

// t in 0..1 shaped by an easing code (the curves use the 7-digit constants
// the content was authored against, so values match to the last bit); any
// other code is linear.
float ApplyEase(int32_t ease, float t);

// from..to at t shaped by an easing code.
inline float EaseBetween(int32_t ease, float from, float to, float t) {
    return from + ApplyEase(ease, t) * (to - from);
}
