#include "engine/math/qV_Matrix.h"
#include "engine/scene/qV_KeyTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct EaseCase {
    float code;
    float expectedAtHalf; // shaped t at 0.5
};

class KeyTrackEase : public ::testing::TestWithParam<EaseCase> {};

TEST_P(KeyTrackEase, HalfTimeValueFollowsTheCurveOfTheSecondKey) {
    const EaseCase c = GetParam();
    // Key 0 at t=0 value 10; key 1 at t=2 value 30 with the ease code.
    qV_KeyTrack track(false, 1, {0.0f, 0.0f, 10.0f, 2.0f, c.code, 30.0f});
    float out[3] = {};
    ASSERT_TRUE(track.Evaluate(1.0f, out));
    EXPECT_FLOAT_EQ(out[0], 10.0f + c.expectedAtHalf * 20.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, KeyTrackEase,
    ::testing::Values(EaseCase{0.0f, 0.5f}, EaseCase{1.0f, std::sin(0.5f * 1.570796f - 1.570796f) + 1.0f},
                      EaseCase{2.0f, std::sin(0.5f * 1.570796f)},
                      EaseCase{3.0f, (std::sin(0.5f * 3.141592f - 1.570796f) + 1.0f) * 0.5f},
                      EaseCase{2.00005f, std::sin(0.5f * 1.570796f)}, // within tolerance
                      EaseCase{2.001f, 0.5f},                         // outside: linear
                      EaseCase{7.0f, 0.5f}));

// At a quarter of the way the curves part from linear (and from each other),
// unlike at half time where in-out and linear agree: literal values.
TEST(KeyTrack, QuarterTimeValuesFollowEachCurve) {
    struct Case {
        float code;
        float expected; // 10 + 20 * shaped(0.25)
    };
    for (const Case c :
         {Case{0.0f, 15.0f}, Case{1.0f, 11.522409f}, Case{2.0f, 17.653669f}, Case{3.0f, 12.928932f}}) {
        qV_KeyTrack track(false, 1, {0.0f, 0.0f, 10.0f, 2.0f, c.code, 30.0f});
        float out[3] = {};
        ASSERT_TRUE(track.Evaluate(0.5f, out));
        EXPECT_NEAR(out[0], c.expected, 1e-4f) << "ease code " << c.code;
    }
}

TEST(KeyTrack, EaseCodesAndCurveEnds) {
    EXPECT_EQ(EaseFromCode(1.00009f), Ease_In);
    EXPECT_EQ(EaseFromCode(3.0f), Ease_InOut);
    EXPECT_EQ(EaseFromCode(-1.0f), Ease_Linear);
    for (int e = 0; e < 4; ++e) {
        EXPECT_NEAR(ApplyEase(e, 0.0f), 0.0f, 1e-6f) << e;
        EXPECT_NEAR(ApplyEase(e, 1.0f), 1.0f, 1e-6f) << e;
    }
}

TEST(KeyTrack, NonLoopingTrackFiresOnceThenFinishes) {
    qV_KeyTrack track(false, 2, {0.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0f, 10.0f, 200.0f});
    float out[3] = {};
    ASSERT_TRUE(track.Evaluate(0.5f, out));
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_FLOAT_EQ(out[1], 150.0f);
    EXPECT_FALSE(track.fired);
    ASSERT_TRUE(track.Evaluate(0.75f, out)); // past the last key: its values
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 200.0f);
    EXPECT_TRUE(track.fired);
    EXPECT_TRUE(track.finished);
    EXPECT_FALSE(track.Evaluate(0.1f, out));
}

TEST(KeyTrack, LoopingTrackWrapsAndFiresAtEachWrap) {
    qV_KeyTrack track(true, 1, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 4.0f});
    float out[3] = {};
    int wraps = 0;
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(track.Evaluate(0.25f, out));
        if (track.fired) {
            ++wraps;
            track.fired = false;
            EXPECT_FLOAT_EQ(out[0], 4.0f);
            EXPECT_FLOAT_EQ(track.elapsed, 0.0f);
        }
    }
    EXPECT_EQ(wraps, 2); // frames 4 and 8 reach the last key
    EXPECT_FALSE(track.finished);
}

TEST(KeyTrack, MalformedKeyArraysGiveEmptyTracks) {
    float out[3] = {};
    qV_KeyTrack noKeys(false, 1, {});
    qV_KeyTrack zeroComponents(false, 0, {0, 0, 1});
    qV_KeyTrack fourComponents(false, 4, {0, 0, 1, 2, 3, 4});
    qV_KeyTrack shortKey(false, 3, {0, 0, 1, 2}); // fewer floats than one key
    for (qV_KeyTrack* t : {&noKeys, &zeroComponents, &fourComponents, &shortKey}) {
        EXPECT_TRUE(t->IsEmpty());
        EXPECT_FALSE(t->Evaluate(1.0f, out));
    }
    // Trailing floats beyond whole keys are ignored.
    qV_KeyTrack partial(false, 1, {0, 0, 1, 1, 0, 2, 9});
    EXPECT_EQ(partial.keyCount, 2);
}

TEST(KeyTrack, KeysAtTheSameTimeJumpInsteadOfDividingByZero) {
    qV_KeyTrack track(false, 1, {1.0f, 0.0f, 5.0f, 1.0f, 0.0f, 7.0f, 3.0f, 0.0f, 9.0f});
    float out[3] = {};
    ASSERT_TRUE(track.Evaluate(0.5f, out));
    EXPECT_TRUE(std::isfinite(out[0]));
}

// The key a plain scan from key 0 finds: the reference the resumed search
// must match.
size_t ScanFromFirstKey(const qV_KeyTrack& track, float at) {
    size_t k = 0;
    while (k + 1 < track.keys.size() && track.keys[k + 1].time <= at)
        ++k;
    return k;
}

TEST(KeyTrack, ResumedSearchFindsTheSameKeyAsAScanFromTheFirst) {
    // Sorted keys, and keys out of time order (content can hold them).
    const std::vector<float> sorted = {0, 0, 0, 0.5f, 0, 1, 1, 0, 2, 1, 0, 3, 2.5f, 0, 4, 4, 0, 5};
    const std::vector<float> unsorted = {0, 0, 0, 2, 0, 1, 1, 0, 2, 3, 0, 3, 0.5f, 0, 4, 5, 0, 5};
    struct Walk {
        const char* what;
        std::vector<float> times;
    };
    const Walk walks[] = {
        {"forwards in small steps", {0, 0.1f, 0.2f, 0.49f, 0.5f, 0.51f, 1, 1, 2.4f, 2.5f, 3.9f, 4, 9}},
        {"backwards", {9, 4, 3.9f, 2.5f, 1, 0.5f, 0.2f, 0, -1}},
        {"jumps both ways", {0.2f, 3, 0.7f, 4.5f, 1, 1, 2.6f, 0, 2.6f}},
        {"across a loop point", {1.5f, 3.5f, 4.2f, 0, 0.3f, 2, 4.1f, 0.1f}},
        {"not a number", {1, std::nanf(""), 0.6f, std::nanf(""), 3}},
    };
    for (const auto* keys : {&sorted, &unsorted})
        for (const Walk& walk : walks) {
            const qV_KeyTrack track(true, 1, *keys);
            for (float at : walk.times)
                EXPECT_EQ(track.FindKey(at), ScanFromFirstKey(track, at))
                    << walk.what << " at " << at << (keys == &unsorted ? " (unsorted)" : "");
        }
}

TEST(KeyTrack, LoopingEvaluationMatchesAFreshTrackEveryFrame) {
    // A fresh track evaluated once at the same elapsed time always scans
    // from key 0; the long-running one resumes. Both must agree frame by
    // frame through several wraps, with uneven frame lengths.
    const std::vector<float> keys = {0, 0, 10, 0.3f, 1, 20, 0.7f, 2, -5, 1.1f, 3, 40, 1.6f, 0, 10};
    qV_KeyTrack running(true, 1, keys);
    const float steps[] = {0.016f, 0.033f, 0.25f, 0.004f, 0.5f, 0.1f};
    for (int frame = 0; frame < 60; ++frame) {
        const float dt = steps[frame % 6];
        const float before = running.elapsed;
        float got[3] = {}, want[3] = {};
        ASSERT_TRUE(running.Evaluate(dt, got));
        qV_KeyTrack fresh(true, 1, keys);
        fresh.elapsed = before;
        ASSERT_TRUE(fresh.Evaluate(dt, want));
        EXPECT_EQ(got[0], want[0]) << "frame " << frame;
        EXPECT_EQ(running.fired, fresh.fired) << "frame " << frame;
        running.fired = false;
    }
}

// Same value, or both not a number.
bool SameFloat(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST(KeyTrack, FramesBetweenTheSameKeysMatchAFreshEvaluation) {
    // A running track reuses the span it found last while time stays inside
    // it; a fresh track at the same clock searches from the first key. They
    // must agree on every output and flag, whatever the clock does.
    struct Case {
        const char* what;
        int components;
        std::vector<float> keys;
        bool loop;
    };
    const Case cases[] = {
        {"three components, eased", 3, {0, 0, 1, 2, 3, 0.5f, 1, 4, 5, 6, 1, 3, -1, 0, 9}, true},
        {"keys out of time order", 1, {0, 0, 0, 2, 2, 1, 1, 0, 2, 3, 1, 3, 0.5f, 0, 4}, true},
        {"two keys at one time", 1, {0, 0, 5, 1, 0, 7, 1, 0, 9, 2, 3, 1}, false},
        {"one key", 2, {0.5f, 0, 3, 4}, true},
        {"six keys (stored apart)",
         1,
         {0, 0, 0, 0.2f, 1, 1, 0.4f, 2, 2, 0.6f, 3, 3, 0.8f, 0, 4, 1, 0, 5},
         true},
    };
    // Steps, with rewinds and jumps made by setting the clock by hand.
    struct Step {
        float dt;
        float setElapsed; // applied before the step unless NaN
    };
    const float keep = std::nanf("");
    const Step steps[] = {{0.1f, keep}, {0.1f, keep},  {0.25f, keep}, {0.01f, keep}, {0.3f, keep},
                          {0.0f, keep}, {-0.2f, keep}, {0.05f, keep}, {0.1f, 0.9f},  {0.02f, keep},
                          {0.1f, 0.1f}, {0.6f, keep},  {0.6f, keep},  {keep, keep},  {0.1f, 0.3f},
                          {0.1f, keep}, {0.1f, keep},  {0.1f, keep},  {0.1f, keep},  {0.1f, keep}};
    for (const Case& c : cases) {
        qV_KeyTrack running(c.loop, c.components, c.keys);
        int index = 0;
        for (const Step& step : steps) {
            if (!std::isnan(step.setElapsed)) running.elapsed = step.setElapsed;
            qV_KeyTrack fresh(c.loop, c.components, c.keys);
            fresh.elapsed = running.elapsed;
            float got[3] = {}, want[3] = {};
            const bool gotOutput = running.Evaluate(step.dt, got);
            const bool wantOutput = fresh.Evaluate(step.dt, want);
            ASSERT_EQ(gotOutput, wantOutput) << c.what << ", step " << index;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(SameFloat(got[k], want[k])) << c.what << ", step " << index << ", component " << k
                                                        << ": " << got[k] << " vs " << want[k];
            EXPECT_TRUE(SameFloat(running.elapsed, fresh.elapsed)) << c.what << ", step " << index;
            EXPECT_EQ(running.fired, fresh.fired) << c.what << ", step " << index;
            EXPECT_EQ(running.finished, fresh.finished) << c.what << ", step " << index;
            running.fired = false;
            if (running.finished) break;
            ++index;
        }
    }
}

TEST(Matrix, RotationSenseAndRowVectorOrder) {
    // Rows (cos a, -sin a) and (sin a, cos a).
    const qV_Matrix r = qV_Matrix::RotationZ(1.5707964f);
    float x, y;
    r.TransformPoint(1, 0, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);
    // Scale, then translate.
    const qV_Matrix m = qV_Matrix::Scale(2, 3) * qV_Matrix::Translation(10, 20);
    m.TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 12.0f);
    EXPECT_FLOAT_EQ(y, 23.0f);
    qV_Matrix inv;
    ASSERT_TRUE(m.Inverse(inv));
    inv.TransformPoint(12, 23, x, y);
    EXPECT_NEAR(x, 1.0f, 1e-5f);
    EXPECT_NEAR(y, 1.0f, 1e-5f);
}

TEST(Matrix, PointInRotatedScaledRectangle) {
    const qV_Matrix m =
        qV_Matrix::Scale(2, 1) * qV_Matrix::RotationZ(0.7853982f) * qV_Matrix::Translation(50, 50);
    // Centre of a 10x10 square at the origin ends up near the translation.
    float cx, cy;
    m.TransformPoint(5, 5, cx, cy);
    EXPECT_TRUE(PointInTransformedRect(cx, cy, 0, 0, 10, 10, m));
    EXPECT_FALSE(PointInTransformedRect(50 + 30, 50 + 30, 0, 0, 10, 10, m));
}

} // namespace
