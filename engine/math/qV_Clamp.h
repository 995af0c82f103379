#pragma once

// v limited to [0, 1]. NaN (a life of 0 divided by, a colour a script made
// of 0 / 0) reads as 0, so nothing downstream sees it.
inline float qV_Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}
