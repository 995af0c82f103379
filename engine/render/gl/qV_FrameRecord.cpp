/*
 * Holds one frame's batches as a growing array of device vertices, a list of runs over them and a
 * list of records, with an open batch after the last record. Callers fill vertices through Extend
 * and describe them with AddRun; CommitBatch then turns everything past committedVertices and
 * committedRuns into a record, and DropOpenBatch rolls it back. ClearRecords drops the committed
 * records and moves the open batch to the front. SameRecord compares records across two frames,
 * and UsesTexture scans them for a texture pointer.
 */
#include "engine/render/gl/qV_FrameRecord.h"

#include <algorithm>
#include <cstring>

void qV_FrameRecord::Grow(size_t needed) {
    // Doubles, with a floor of 1024: for needed 1500 and capacity 1024 this gives max(1500, 2048,
    // 1024) = 2048, and the first growth from capacity 0 with needed 10 gives 1024.
    const size_t grown = std::max({needed, capacity * 2, size_t{1024}});
    // Left uninitialised: every vertex is written before it is read.
    std::unique_ptr<qV_DeviceVertex[]> larger(new qV_DeviceVertex[grown]);
    // Only the size vertices in use are copied; the rest of the new array stays unset until Extend
    // hands it out.
    if (size) std::memcpy(larger.get(), vertices.get(), size * sizeof(qV_DeviceVertex));
    vertices = std::move(larger);
    capacity = grown;
}

bool qV_FrameRecord::CommitBatch(const qV_DrawState& state, const qV_DeviceTexture* texture) {
    // No runs since the last record means nothing would be drawn; vertices that were extended
    // without a run are still cut back by DropOpenBatch.
    if (runs.size() == committedRuns) {
        DropOpenBatch();
        return false;
    }
    // For example, with committedRuns 3, 5 runs, committedVertices 120 and size 160, the record
    // gets firstRun 3, runCount 2, firstVertex 120 and vertexCount 40.
    records.push_back({state, texture, committedRuns, runs.size() - committedRuns, committedVertices,
                       size - committedVertices});
    committedRuns = runs.size();
    committedVertices = size;
    return true;
}

void qV_FrameRecord::DropOpenBatch() {
    runs.resize(committedRuns);
    size = committedVertices;
}

void qV_FrameRecord::ClearRecords() {
    // memmove because the open batch may be longer than the committed part, so source and
    // destination can overlap; skipped when nothing is committed or the open batch is empty.
    if (committedVertices > 0 && size > committedVertices)
        std::memmove(vertices.get(), vertices.get() + committedVertices,
                     (size - committedVertices) * sizeof(qV_DeviceVertex));
    size -= committedVertices;
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(committedRuns));
    // Runs keep absolute vertex positions, so they shift with the moved vertices: a run at 130
    // with 120 committed vertices now starts at 10.
    for (qV_VertexRun& run : runs)
        run.first -= committedVertices;
    records.clear();
    committedVertices = committedRuns = 0;
}

void qV_FrameRecord::Clear() {
    runs.clear();
    records.clear();
    size = committedVertices = committedRuns = 0;
}

bool qV_FrameRecord::SameRecord(size_t i, const qV_FrameRecord& other, size_t j) const {
    // An index past either record list counts as a different record.
    if (i >= records.size() || j >= other.records.size()) return false;
    const qV_DrawRecord& a = records[i];
    const qV_DrawRecord& b = other.records[j];
    if (!(a.state == b.state) || a.runCount != b.runCount || a.vertexCount != b.vertexCount) return false;
    // Run positions are compared relative to the record, so an equal record
    // after a different one still counts as equal.
    for (size_t r = 0; r < a.runCount; ++r) {
        const qV_VertexRun& ra = runs[a.firstRun + r];
        const qV_VertexRun& rb = other.runs[b.firstRun + r];
        if (ra.quads != rb.quads || ra.count != rb.count ||
            ra.first - a.firstVertex != rb.first - b.firstVertex)
            return false;
    }
    // Byte comparison is enough because vertexCount was already found equal, so both ranges have
    // the same length.
    return std::memcmp(vertices.get() + a.firstVertex, other.vertices.get() + b.firstVertex,
                       a.vertexCount * sizeof(qV_DeviceVertex)) == 0;
}

bool qV_FrameRecord::UsesTexture(const qV_DeviceTexture& texture, size_t first) const {
    for (size_t i = first; i < records.size(); ++i)
        if (records[i].texture == &texture) return true;
    return false;
}
