#pragma once

// Small helpers shared by the complex animation's playback, drawing and
// property files.

#include "engine/anim/qV_ComplexAnimRecords.h"

#include <algorithm>
#include <cstdint>

namespace qv_complex {

// Truncated to an int; NaN and values beyond the range (a damaged file, a
// run of years) stay inside it.
inline int32_t WholeNumber(float value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

// Whether the object takes channel a or b from its parent.
inline bool HasDepend(const SAnimObject& s, int32_t a, int32_t b) {
    return std::any_of(s.dependParams.begin(), s.dependParams.end(),
                       [&](const SDependendParam& d) { return d.channel == a || d.channel == b; });
}

} // namespace qv_complex
