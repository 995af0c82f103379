/*
 * Checks qV_Clamp01 against values inside, on and beyond the unit range, and against infinities
 * and NaN of either sign, where NaN becomes 0.
 */
#include "engine/math/qV_Clamp.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Clamp, Clamp01LimitsToTheUnitRangeAndReadsNaNAsZero) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, expected;
    };
    const Case cases[] = {
        {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f},  {-0.0f, 0.0f}, {-0.5f, 0.0f},
        {1.5f, 1.0f},   {kInf, 1.0f}, {-kInf, 0.0f}, {kNaN, 0.0f},  {-kNaN, 0.0f},
    };
    // EXPECT_EQ compares with ==, so -0.0 passes whichever sign of zero comes back.
    for (const Case& c : cases)
        EXPECT_EQ(qV_Clamp01(c.value), c.expected) << c.value;
}

} // namespace
