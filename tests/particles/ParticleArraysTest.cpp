/*
 * Checks the column store of particles: particles pushed as whole records are held in parallel
 * columns (x, birth, link, serial and more) and read back as records. KeepFlagged and Shift must
 * treat every column alike. Numbered gives every field of particle k a value of its own, so one
 * column moved out of step shows up in the record comparison.
 */
#include "engine/particles/qV_ParticleArrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A particle whose every field tells it apart from particle k of another
// number.
qV_Particle Numbered(int k) {
    const float f = static_cast<float>(k);
    qV_Particle p;
    p.age = f, p.life = f + 0.5f, p.direction = f + 0.1f, p.gravitySpeed = f + 0.2f;
    p.x = f * 10, p.y = f * 20, p.scaleX = f + 0.3f, p.scaleY = f + 0.4f, p.angle = f + 0.6f;
    p.rotation = f + 0.7f, p.speedAccX = f + 0.8f, p.speedAccY = f + 0.9f;
    p.alpha = f / 10, p.red = f / 20, p.green = f / 30, p.blue = f / 40;
    p.offset.speedX = f + 1, p.offset.blue = f + 2;
    p.factorX = f + 3, p.factorY = f + 4;
    p.linked = k % 2 == 1, p.nextLinkTime = f + 5, p.linkPeriod = f + 6;
    p.serial = static_cast<uint32_t>(k + 100);
    return p;
}

void ExpectNumbered(const qV_Particle& p, int k) {
    EXPECT_TRUE(p == Numbered(k)) << k;
}

// Deaths keep the others in birth order, with every column moved alike:
// runs at the front, in the middle and at the end, none and all.
TEST(ParticleArrays, KeepFlaggedKeepsOrderInEveryColumn) {
    // The patterns: all kept, deaths at the front, mixed runs, deaths at the end, none kept, and
    // alternating.
    const std::vector<std::vector<uint8_t>> patterns = {
        {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1}, {0, 1, 1, 0, 1, 0, 1},
        {1, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 1},
    };
    for (const auto& keep : patterns) {
        qV_ParticleArrays particles;
        for (int k = 0; k < static_cast<int>(keep.size()); ++k)
            particles.push_back(Numbered(k));
        particles.KeepFlagged(keep);
        std::vector<int> expected;
        for (int k = 0; k < static_cast<int>(keep.size()); ++k)
            if (keep[static_cast<size_t>(k)]) expected.push_back(k);
        ASSERT_EQ(particles.size(), expected.size());
        EXPECT_EQ(particles.serial.size(), expected.size());
        EXPECT_EQ(particles.link.size(), expected.size());
        EXPECT_EQ(particles.birth.size(), expected.size());
        size_t i = 0;
        for (const qV_Particle& p : particles)
            ExpectNumbered(p, expected[i++]);
        EXPECT_EQ(i, expected.size()) << "iteration visits every particle once";
    }
}

TEST(ParticleArrays, ShiftMovesPositionsOnlyAndClearEmptiesAll) {
    qV_ParticleArrays particles;
    particles.push_back(Numbered(1));
    particles.push_back(Numbered(2));
    // Shift adds only to positions: particle 1's x goes from 10 to 15, particle 2's y from 40 to
    // 33, and age stays 2.
    particles.Shift(5, -7);
    EXPECT_EQ(particles[0].x, 15.0f);
    EXPECT_EQ(particles[1].y, 33.0f);
    EXPECT_EQ(particles[1].age, 2.0f);
    particles.clear();
    EXPECT_TRUE(particles.empty());
    EXPECT_TRUE(particles.x.empty() && particles.birth.empty() && particles.link.empty() &&
                particles.serial.empty());
}

} // namespace
