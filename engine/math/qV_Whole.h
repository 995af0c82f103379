#pragma once

#include <limits>

// Truncation toward zero into Int's range, for numbers that content and
// scripts provide: NaN reads as 0 and values beyond either end (the
// infinities too) give that end, where a plain cast would be undefined.
template <typename Int> constexpr Int qV_TruncateToInt(double v) {
    if (!(v == v)) return 0; // NaN
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}
