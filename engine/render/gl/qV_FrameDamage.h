#pragma once

#include "engine/render/gl/qV_FrameRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle of whole screen pixels, rows counted from the top.
struct qV_PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1, y1 exclusive
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const qV_PixelRect&) const = default;
};

// The pixels where a frame can differ from the presented one, from their two
// records: a grid of tiles marked under every primitive (quad or triangle)
// that is not drawn alike in both, handed out as a few rectangles to redraw.
//
// Records are paired by position when both frames have as many; otherwise the
// equal records at the start and at the end pair up and everything between
// counts as changed. Within a pair of equal state, primitives pair up by
// position too. A pixel outside every changed primitive then meets the same
// primitives in the same order in both frames, so it keeps its colour.
class qV_FrameDamage {
  public:
    // Mesa llvmpipe's own tile, counted from the top of the picture as it
    // counts them: it fills a tile by one of several paths (one of them with
    // 8-bit arithmetic) chosen by what covers it. A rectangle of whole tiles
    // gives each redrawn tile what covers it in a full frame, so it takes
    // the same path and comes out the same; a tile cut by the scissor may not.
    static constexpr int kTile = 64;
    // More rectangles than this are merged: each one replays the frame's
    // primitives that reach into it.
    static constexpr size_t kMaxRects = 32;
    // Beyond this many runs of tiles, rows of tiles are taken whole first
    // (merging is quadratic in the rectangles).
    static constexpr size_t kMaxBands = 64;

    // The screen's size; the grid is allocated here, never per frame.
    void Resize(int width, int height);
    // Compares next with shown; false when no pixel can differ.
    bool Compute(const qV_FrameRecord& next, const qV_FrameRecord& shown);
    // The rectangles to redraw after Compute (disjoint, inside the screen).
    const std::vector<qV_PixelRect>& Rects() const { return rects; }
    // Pixels the rectangles cover.
    size_t Area() const;
    // Whether a primitive (count vertices) can reach into the rectangle.
    static bool Touches(const qV_DeviceVertex* v, size_t count, const qV_PixelRect& rect);

    // Marks the screen pixels of x0..x1, y0..y1 (any order of NaN: all).
    void Mark(float x0, float y0, float x1, float y1, const qV_Rect& clip);
    void MarkAll();

  private:
    void Clear();
    void MarkRecord(const qV_FrameRecord& frame, size_t index);
    void MarkPair(const qV_FrameRecord& next, size_t a, const qV_FrameRecord& shown, size_t b);
    void MarkPrimitive(const qV_DeviceVertex* v, size_t count, const qV_Rect& clip);
    void BuildRects();
    void Bands();
    void MergeRects();

    int width = 0, height = 0;
    int columns = 0, rows = 0;
    std::vector<uint8_t> tiles; // rows x columns, 1 where damaged
    std::vector<qV_PixelRect> rects;
    std::vector<qV_PixelRect> open;    // runs of the row above, still growing
    std::vector<qV_PixelRect> growing; // runs of the row being scanned
    bool any = false;
};
