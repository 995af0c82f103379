/*
 * Checks that EaseBetween maps t from 0 to 1 onto the span from..to through ApplyEase and lands
 * exactly on both ends for the four known curves. Any other code is treated as linear.
 */
#include "engine/math/qV_Ease.h"

#include <gtest/gtest.h>

namespace {

TEST(Ease, BetweenTwoValuesFollowsTheCurveAndEndsExactly) {
    const float from = -3.0f, to = 5.0f;
    for (int32_t ease : {Ease_Linear, Ease_In, Ease_Out, Ease_InOut}) {
        EXPECT_FLOAT_EQ(EaseBetween(ease, from, to, 0.0f), from) << ease;
        EXPECT_FLOAT_EQ(EaseBetween(ease, from, to, 1.0f), to) << ease;
        // Between the ends the result must equal from + ApplyEase(t) × (to − from) exactly, not
        // just closely.
        for (float t : {0.25f, 0.5f, 0.75f})
            EXPECT_EQ(EaseBetween(ease, from, to, t), from + ApplyEase(ease, t) * (to - from))
                << ease << " " << t;
    }
    // Ease in starts slow, ease out starts fast, in-out is symmetric.
    EXPECT_LT(EaseBetween(Ease_In, 0, 1, 0.25f), 0.25f);
    EXPECT_GT(EaseBetween(Ease_Out, 0, 1, 0.25f), 0.25f);
    EXPECT_NEAR(EaseBetween(Ease_InOut, 0, 1, 0.5f), 0.5f, 1e-6f);
}

// Linear from 2 to 6 at 0.25 gives 2 + 0.25 × 4 = 3 for every unknown code, whether negative or
// large.
TEST(Ease, UnknownCodesAreLinear) {
    for (int32_t code : {-1, 4, 7, 1000})
        EXPECT_EQ(EaseBetween(code, 2.0f, 6.0f, 0.25f), 3.0f) << code;
}

} // namespace
