/*
 * Checks qV_TruncateToInt, which drops the fraction toward zero, turns NaN of either sign into 0
 * and clamps anything beyond the target type's range to its minimum or maximum. It is checked for
 * int32_t, for other signed and unsigned widths, and in constant expressions.
 */
#include "engine/math/qV_Whole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Whole, TruncatesTowardZeroAndSaturatesAtTheEndsOfTheRange) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {kNaN, 0},
        {-kNaN, 0},
        {kInf, kMax},
        {-kInf, kMin},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {3e38, kMax},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {-3e38, kMin},
        {2147483520.0, 2147483520},
    };
    // -2147483648.9 truncates to the minimum itself, and 2147483520.0, the largest float below
    // 2^31, must come through exactly.
    for (const Case& c : cases)
        EXPECT_EQ(qV_TruncateToInt<int32_t>(c.value), c.expected) << c.value;
    // Floats arrive widened: 2^31 as a float is already beyond the range.
    EXPECT_EQ(qV_TruncateToInt<int32_t>(static_cast<float>(kMax)), kMax);
}

TEST(Whole, OtherWidths) {
    EXPECT_EQ(qV_TruncateToInt<int64_t>(1e19), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(qV_TruncateToInt<int64_t>(-1e19), std::numeric_limits<int64_t>::min());
    // -4294967296.5 drops its half toward zero to -4294967296, which lies beyond the 32-bit range.
    EXPECT_EQ(qV_TruncateToInt<int64_t>(-4294967296.5), -4294967296LL);
    // For uint8_t, 300 clamps to 255 and -1 to 0.
    EXPECT_EQ(qV_TruncateToInt<uint8_t>(300.0), 255);
    EXPECT_EQ(qV_TruncateToInt<uint8_t>(-1.0), 0);
    EXPECT_EQ(qV_TruncateToInt<uint8_t>(kNaN), 0);
    static_assert(qV_TruncateToInt<int16_t>(1e9) == 32767, "usable in constant expressions");
}

} // namespace
