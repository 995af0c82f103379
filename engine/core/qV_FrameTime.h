#pragma once

// Time passed to every per-frame operation.
struct qV_FrameTime {
    float dt = 0.0f;    // seconds to advance this frame (clamped, maybe fixed or sped up)
    float rawDt = 0.0f; // seconds since the previous frame before clamping
    float time = 0.0f;  // the millisecond clock in seconds
};
