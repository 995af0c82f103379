// The record of a frame's batches: what makes two records draw the same, and
// what survives clearing.
#include "engine/render/gl/qV_FrameRecord.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Appends a batch of quads whose vertices carry x = base + i.
void AddBatch(qV_FrameRecord& record, size_t quads, float base, const qV_DrawState& state = {}) {
    // VertexCount is read before Extend, so at is the index of the first new vertex, which AddRun
    // marks as a four-vertex quad run. For base 100 and three quads, the vertices get x = 100 …
    // 111.
    for (size_t q = 0; q < quads; ++q) {
        const size_t at = record.VertexCount();
        qV_DeviceVertex* out = record.Extend(4);
        for (int i = 0; i < 4; ++i)
            out[i] = {base + float(q * 4 + i), 0, 0, 0xFFFFFFFFu, 0, 0};
        record.AddRun(at, 4, true);
    }
    // CommitBatch closes the open runs into one record under state; it is asserted true because
    // the batch has vertices.
    ASSERT_TRUE(record.CommitBatch(state, nullptr));
}

} // namespace

TEST(FrameRecord, RecordsCompareByStateRunsAndVertexBytes) {
    qV_DrawState blended;
    blended.blend = 2;
    qV_DrawState otherTexture;
    otherTexture.textureSerial = 7;
    qV_DrawState newerPixels;
    newerPixels.textureVersion = 1;
    struct Case {
        const char* what;
        std::function<void(qV_FrameRecord&)> second;
        bool same;
    };
    // Both records get the same first batch and only the second varies. Index 0 must always match,
    // index 1 matches only when state, runs and vertex values all agree, and index 2 is past both
    // records.
    const Case cases[] = {
        {"equal", [](qV_FrameRecord& r) { AddBatch(r, 3, 100); }, true},
        {"one vertex moved", [](qV_FrameRecord& r) { AddBatch(r, 3, 100.5f); }, false},
        {"one quad more", [](qV_FrameRecord& r) { AddBatch(r, 4, 100); }, false},
        {"blend mode", [&](qV_FrameRecord& r) { AddBatch(r, 3, 100, blended); }, false},
        {"texture", [&](qV_FrameRecord& r) { AddBatch(r, 3, 100, otherTexture); }, false},
        {"texture version", [&](qV_FrameRecord& r) { AddBatch(r, 3, 100, newerPixels); }, false},
        {"triangles instead of quads",
         [](qV_FrameRecord& r) {
             // Twelve vertices with x = 100 … 111, the same as the three-quad batch, but as one
             // run with the quad flag false.
             qV_DeviceVertex* out = r.Extend(12);
             for (int i = 0; i < 12; ++i)
                 out[i] = {100 + float(i), 0, 0, 0xFFFFFFFFu, 0, 0};
             r.AddRun(r.VertexCount() - 12, 12, false);
             ASSERT_TRUE(r.CommitBatch({}, nullptr));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qV_FrameRecord a, b;
        AddBatch(a, 1, 0);
        AddBatch(a, 3, 100);
        AddBatch(b, 1, 0);
        c.second(b);
        EXPECT_TRUE(a.SameRecord(0, b));
        EXPECT_EQ(a.SameRecord(1, b), c.same);
        EXPECT_FALSE(a.SameRecord(2, b)) << "past the end";
    }
}

// Two batches that draw the same after batches of different sizes still
// compare equal: run positions count from their record.
TEST(FrameRecord, EqualBatchesAfterDifferentOnesCompareEqual) {
    // a's second batch starts at vertex 8 and b's at vertex 20, yet the two compare equal.
    qV_FrameRecord a, b;
    AddBatch(a, 2, 0);
    AddBatch(a, 3, 100);
    AddBatch(b, 5, 0);
    AddBatch(b, 3, 100);
    EXPECT_FALSE(a.SameRecord(0, b));
    EXPECT_TRUE(a.SameRecord(1, b));
}

TEST(FrameRecord, ClearingRecordsKeepsTheOpenBatch) {
    qV_FrameRecord r;
    AddBatch(r, 2, 0);
    const size_t at = r.VertexCount();
    qV_DeviceVertex* out = r.Extend(4);
    for (int i = 0; i < 4; ++i)
        out[i] = {50 + float(i), 0, 0, 0, 0, 0};
    r.AddRun(at, 4, true);
    // The committed batch and its vertices are dropped; the open batch is kept and now starts at
    // vertex 0.
    r.ClearRecords();
    EXPECT_TRUE(r.records.empty());
    ASSERT_EQ(r.VertexCount(), 4u);
    EXPECT_EQ(r.Vertices()[0].x, 50);
    ASSERT_TRUE(r.CommitBatch({}, nullptr));
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].first, 0u);
    EXPECT_EQ(r.records[0].vertexCount, 4u);
    // A batch without vertices is not recorded; dropping forgets the open one.
    EXPECT_FALSE(r.CommitBatch({}, nullptr));
    // Four vertices already exist, so the new run starts at 4. DropOpenBatch removes both these
    // vertices and the run, leaving the committed batch as it was.
    r.Extend(4);
    r.AddRun(4, 4, true);
    r.DropOpenBatch();
    EXPECT_EQ(r.VertexCount(), 4u);
    EXPECT_EQ(r.runs.size(), 1u);
}
