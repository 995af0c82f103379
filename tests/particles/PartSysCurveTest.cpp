#include "engine/particles/qV_PartSysRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Key {
    float t, v, mf_v, mb_v;
};

SParam Curve(const std::vector<Key>& keys, bool loop = false) {
    SParam curve;
    for (const Key& k : keys) {
        auto point = std::make_unique<SPoint>();
        point->t = k.t;
        point->v = k.v;
        point->mf_v = k.mf_v;
        point->mb_v = k.mb_v;
        curve.points.push_back(std::move(point));
    }
    curve.loop = loop;
    curve.UpdateConstant();
    return curve;
}

TEST(PartSysCurve, EvaluateTable) {
    // Handles on their keys' values: (0, 0) to (1, 10).
    const SParam straight = Curve({{0, 0, 0, 0}, {1, 10, 10, 10}});
    // Handles pulled apart: 0 -> 10 leaving at 8, entering at 2.
    const SParam shaped = Curve({{0, 0, 8, 0}, {1, 10, 0, 2}});
    const SParam late = Curve({{0.5f, 3, 3, 3}, {1, 4, 4, 4}});
    const SParam looping = Curve({{0, 0, 0, 0}, {0.5f, 10, 10, 10}}, true);
    const SParam single = Curve({{0.9f, 7, 0, 0}});
    const SParam empty = Curve({});
    const SParam zeroLoop = Curve({{0, 1, 1, 1}, {0, 2, 2, 2}}, true);
    struct Row {
        const char* what;
        const SParam& curve;
        float t, expected;
    };
    const Row rows[] = {
        {"straight, middle", straight, 0.5f, 5},
        {"straight, quarter", straight, 0.25f, 1.5625f},
        {"straight, first key", straight, 0, 0},
        {"straight, last key", straight, 1, 10},
        {"straight, after the last key", straight, 2, 10},
        {"shaped, middle: 3/8 of each handle plus 1/8 of the end", shaped, 0.5f, 3 + 0.75f + 1.25f},
        {"before the first key", late, 0.25f, 0},
        {"on the first key", late, 0.5f, 3},
        {"looping, 0.75 is 0.25 again", looping, 0.75f, 5},
        {"looping, two periods on", looping, 1.25f, 5},
        {"one point: its value everywhere", single, 0.1f, 7},
        {"no points", empty, 0.5f, 0},
        {"a loop of no length is not wrapped", zeroLoop, 0.5f, 2},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(Evaluate(row.curve, row.t), row.expected, 1e-5f) << row.what;
    EXPECT_TRUE(single.constant);
    EXPECT_FALSE(straight.constant);
}

// The search finds the keys the scan found, for every kind of key list a
// file can hold: ordered, out of order, repeated times, keys that are no
// numbers, many keys at one time, looping.
TEST(PartSysCurve, SearchAgreesWithTheScan) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<Key>> lists = {
        {{0, 0, 0, 0}, {0.25f, 4, 1, 3}, {0.5f, -2, 0, 0}, {1, 10, 12, 8}},
        {{0.5f, 1, 1, 1}, {0.1f, 2, 2, 2}, {0.9f, 3, 3, 3}, {0.3f, 4, 4, 4}, {0.7f, 5, 5, 5}},
        {{0.2f, 1, 1, 1}, {0.2f, 2, 2, 2}, {0.2f, 3, 3, 3}, {0.6f, 4, 4, 4}},
        {{nan, 1, 1, 1}, {0.3f, 2, 2, 2}, {nan, 3, 3, 3}, {0.8f, 4, 4, 4}},
        {{-inf, 1, 1, 1}, {inf, 2, 2, 2}, {0.5f, 3, 3, 3}},
        {{1, 1, 1, 1}, {0.5f, 2, 2, 2}, {0, 3, 3, 3}},
    };
    // Fifty thousand keys at time 0, then one later: the hostile curve.
    std::vector<Key> crowded(50000, Key{0, 1, 1, 1});
    crowded.push_back({1, 2, 2, 2});
    lists.push_back(crowded);
    // Many ordered keys.
    std::vector<Key> ordered;
    for (int i = 0; i < 1000; ++i)
        ordered.push_back({static_cast<float>(i) / 999, static_cast<float>(i % 7), 1, 2});
    lists.push_back(ordered);
    const float times[] = {-1,   0,     0.05f, 0.1f,  0.2f, 0.25f, 0.3f, 0.45f, 0.5f, 0.51f,
                           0.6f, 0.77f, 0.8f,  0.95f, 1,    1.5f,  7,    nan,   inf,  -inf};
    for (size_t l = 0; l < lists.size(); ++l)
        for (const bool loop : {false, true}) {
            const SParam curve = Curve(lists[l], loop);
            ASSERT_EQ(curve.reach.size(), curve.points.size());
            for (const float t : times) {
                const float scanned = EvaluateByScan(curve, t);
                const float searched = Evaluate(curve, t);
                if (std::isnan(scanned))
                    EXPECT_TRUE(std::isnan(searched)) << "list " << l << " loop " << loop << " t " << t;
                else
                    EXPECT_EQ(searched, scanned) << "list " << l << " loop " << loop << " t " << t;
            }
        }
}

// The particle update evaluates one curve for all particles at once: every
// value must be the one a single evaluation gives, bit for bit (particle
// positions, and so pictures, depend on it).
TEST(PartSysCurve, EvaluateEachGivesEvaluatesValues) {
    const float nan = std::nanf("");
    SParam unindexed = Curve({{0, 0, 0, 0}, {1, 10, 10, 10}});
    unindexed.points[1]->t = 2; // changed behind the index's back: scanned
    const SParam curves[] = {
        Curve({}),
        Curve({{0.9f, 7, 0, 0}}),
        Curve({{0, 0, 8, 0}, {1, 10, 0, 2}}),
        Curve({{0.5f, 3, 3, 3}, {1, 4, 4, 4}}),
        Curve({{0, 0, 0, 0}, {0.5f, 10, 10, 10}}, true),
        Curve({{0.5f, 1, 1, 1}, {0.1f, 2, 2, 2}, {nan, 3, 3, 3}, {0.7f, 5, 5, 5}}),
        Curve({{0, 1, 1, 1}, {0, 2, 2, 2}}, true),
    };
    std::vector<float> times;
    for (int i = -10; i <= 130; ++i)
        times.push_back(static_cast<float>(i) / 97);
    times.push_back(nan);
    std::vector<float> values(times.size(), -99);
    auto check = [&](const SParam& curve, const char* what) {
        EvaluateEach(curve, times.data(), values.data(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            const float one = Evaluate(curve, times[i]);
            if (std::isnan(one))
                EXPECT_TRUE(std::isnan(values[i])) << what << " t " << times[i];
            else
                EXPECT_EQ(values[i], one) << what << " t " << times[i];
        }
    };
    for (size_t c = 0; c < std::size(curves); ++c)
        check(curves[c], ("curve " + std::to_string(c)).c_str());
    check(unindexed, "points changed without UpdateConstant");
}

TEST(PartSysCurve, PointsChangedWithoutUpdateAreScanned) {
    SParam curve = Curve({{0, 0, 0, 0}, {1, 10, 10, 10}});
    curve.points[1]->t = 2; // changed behind the index's back
    auto point = std::make_unique<SPoint>();
    point->t = 3;
    point->v = 30;
    curve.points.push_back(std::move(point));
    EXPECT_EQ(Evaluate(curve, 2.5f), EvaluateByScan(curve, 2.5f));
    // A copy carries the index with the points.
    SParam copy(curve);
    copy.UpdateConstant();
    EXPECT_EQ(copy.reach, std::vector<float>({0, 2, 3}));
    EXPECT_EQ(Evaluate(copy, 2.5f), Evaluate(curve, 2.5f));
    // The search visits about the logarithm of the keys.
    EXPECT_EQ(copy.SearchSteps(), 3u);
    EXPECT_EQ(Curve({{0, 1, 1, 1}}).SearchSteps(), 1u);
}

} // namespace
