#pragma once

#include <cstdint>

// Input event kinds (qV_InputEvent::type).
namespace qV_InputType {
constexpr int32_t KeyDown = 0;
constexpr int32_t Character = 1;
constexpr int32_t KeyUp = 2;
constexpr int32_t LeftButtonDown = 3;
constexpr int32_t LeftButtonUp = 4;
constexpr int32_t PointerMove = 5;
constexpr int32_t PointerLeft = 6;
constexpr int32_t Wheel = 7;
constexpr int32_t Activated = 8;
constexpr int32_t Deactivated = 9;
} // namespace qV_InputType

// Code carried by pointer events built from mouse input and by synthetic moves.
constexpr int32_t qV_PointerCode = 3840;

struct qV_InputEvent {
    int32_t type = 0;
    int32_t code = 0;  // key code, qV_PointerCode for pointer events, else 0
    int32_t param = 0; // character for type 1, raw wheel value for type 7
    float x = 0.0f;    // pointer position in client pixels
    float y = 0.0f;
    bool clipped = false; // set by the scene while routing
};
