#include "engine/math/qV_Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(Random, SpreadIsUniformInMinusDToDFromTheSharedGenerator) {
    std::srand(12345);
    const int r = std::rand();
    std::srand(12345);
    EXPECT_FLOAT_EQ(qV_Spread(2), static_cast<float>(r % 10000) * 4 / 10000 - 2)
        << "the script's random seed reaches the particles";
    EXPECT_EQ(qV_Spread(0), 0.0f);
    float low = 10, high = -10;
    for (int i = 0; i < 2000; ++i) {
        const float s = qV_Spread(3);
        ASSERT_GE(s, -3.0f);
        ASSERT_LT(s, 3.0f);
        low = std::min(low, s);
        high = std::max(high, s);
    }
    EXPECT_LT(low, -2.5f);
    EXPECT_GT(high, 2.5f);
}

TEST(Random, DrawsComeFromTheSeededProcessGenerator) {
    // The program and a script's math.randomseed seed the C generator: the
    // engine's draws must follow that seed, or seeded scenes stop repeating.
    std::srand(77);
    const int a = std::rand(), b = std::rand();
    std::srand(77);
    EXPECT_EQ(qV_Random(), a);
    EXPECT_EQ(qV_RandomBelow(13), b % 13);
    for (int i = 0; i < 200; ++i) {
        const int v = qV_RandomBelow(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
    }
}

} // namespace
