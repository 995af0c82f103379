#pragma once

#include "engine/render/qV_Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qV_DeviceTexture;

// 24 bytes: position, ARGB colour, texture coordinate.
struct qV_DeviceVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(qV_DeviceVertex) == 24, "the vertex layout the shader reads");

// Everything the device needs besides the vertices to draw one batch. Two
// batches with equal states and equal vertex bytes give the same pixels.
struct qV_DrawState {
    uint64_t textureSerial = 0;
    uint64_t textureVersion = 0;
    qV_Rect clip;             // viewport and projection
    uint32_t framebuffer = 0; // 0: the screen
    int32_t blend = 0;
    bool premultiplied = false;
    bool opaque = false; // normal blending of opaque pixels: blending off
    bool wrap = false;
    bool tinted = true; // false: every vertex opaque white, the plain program
    bool operator==(const qV_DrawState&) const = default;
};

// A stretch of a batch's vertices drawn by one device call: quads through
// the shared index buffer, or a plain triangle list.
struct qV_VertexRun {
    size_t first = 0;
    size_t count = 0;
    bool quads = false;
    bool operator==(const qV_VertexRun&) const = default;
};

// One submitted batch: its state, its runs and their vertices (contiguous).
struct qV_DrawRecord {
    qV_DrawState state;
    // Valid until the record is drawn: a texture tells the renderer before
    // its pixels change or it goes, and pending records are drawn first.
    const qV_DeviceTexture* texture = nullptr;
    size_t firstRun = 0, runCount = 0;
    size_t firstVertex = 0, vertexCount = 0;
};

// The batches of one frame in the order they were submitted, with their
// vertices already in device format. Storage is kept across Clear, so a warm
// record costs no allocation per frame.
class qV_FrameRecord {
  public:
    qV_FrameRecord() = default;
    qV_FrameRecord(qV_FrameRecord&&) noexcept = default;
    qV_FrameRecord& operator=(qV_FrameRecord&&) noexcept = default;

    // Room for count more vertices at the end, for the caller to fill.
    qV_DeviceVertex* Extend(size_t count) {
        if (size + count > capacity) Grow(size + count);
        qV_DeviceVertex* out = vertices.get() + size;
        size += count;
        return out;
    }
    const qV_DeviceVertex* Vertices() const { return vertices.get(); }
    size_t VertexCount() const { return size; }

    // Appends count vertices starting at first to the runs of the open batch,
    // joining the last run when it continues it (once per sprite: inline).
    void AddRun(size_t first, size_t count, bool quads) {
        if (runs.size() > committedRuns) {
            qV_VertexRun& last = runs.back();
            if (last.quads == quads && last.first + last.count == first) {
                last.count += count;
                return;
            }
        }
        runs.push_back({first, count, quads});
    }
    // Closes the open batch (the runs and vertices since the last record).
    // False when it has no vertices: nothing is recorded.
    bool CommitBatch(const qV_DrawState& state, const qV_DeviceTexture* texture);
    // Forgets the open batch.
    void DropOpenBatch();
    // Forgets every record; the open batch stays.
    void ClearRecords();
    void Clear();

    // Whether record i draws exactly what other's record i draws.
    bool SameRecord(size_t i, const qV_FrameRecord& other) const { return SameRecord(i, other, i); }
    // Whether record i draws exactly what other's record j draws.
    bool SameRecord(size_t i, const qV_FrameRecord& other, size_t j) const;
    // Whether a record from index first on draws with the texture.
    bool UsesTexture(const qV_DeviceTexture& texture, size_t first = 0) const;

    std::vector<qV_VertexRun> runs;
    std::vector<qV_DrawRecord> records;

  private:
    void Grow(size_t needed);

    std::unique_ptr<qV_DeviceVertex[]> vertices;
    size_t size = 0;
    size_t capacity = 0;
    // Where the open batch starts: the end of the last record.
    size_t committedVertices = 0;
    size_t committedRuns = 0;
};
