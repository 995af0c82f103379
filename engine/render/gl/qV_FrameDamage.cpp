/*
 * Finds the screen tiles where the next frame can differ from the presented one by comparing their
 * draw records, then turns those tiles into a few rectangles. Compute clears the grid and pairs
 * records, by index or by a shared head and tail. Through MarkPair, MarkRecord and MarkPrimitive
 * it marks the bounding box of each differing primitive. BuildRects then collects runs of tiles,
 * falls back to Bands when there are too many, and MergeRects cuts the count to kMaxRects. Resize
 * must come first, since it sizes the tile grid and the scratch vectors reused every frame.
 */
#include "engine/render/gl/qV_FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Walks a record's primitives in drawing order: quads of four vertices in
// quad runs, triangles of three in the others.
struct PrimitiveCursor {
    const qV_FrameRecord& frame;
    const qV_DrawRecord& record;
    size_t run = 0;
    size_t at = 0; // vertices of the run already passed

    // Settling at construction skips runs too short to hold a single primitive.
    PrimitiveCursor(const qV_FrameRecord& f, size_t index) : frame(f), record(f.records[index]) { Settle(); }

    bool Done() const { return run >= record.runCount; }
    const qV_VertexRun& Run() const { return frame.runs[record.firstRun + run]; }
    size_t Group() const { return Run().quads ? 4 : 3; }
    const qV_DeviceVertex* Vertices() const { return frame.Vertices() + Run().first + at; }
    void Next() {
        at += Group();
        Settle();
    }
    // Skips finished runs and the odd vertices at a run's end.
    void Settle() {
        // Example: a quad run of 7 vertices gives the quad at 0; at 4, 4+4 > 7, so the 3 trailing
        // vertices are skipped and the next run starts at 0.
        while (run < record.runCount && at + Group() > Run().count) {
            ++run;
            at = 0;
        }
    }
};

} // namespace

void qV_FrameDamage::Resize(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    // Ceiling division: a width of 1000 gives (1000+63)/64 = 16 columns, the last covering only
    // 960..999.
    columns = (width + kTile - 1) / kTile;
    rows = (height + kTile - 1) / kTile;
    tiles.assign(static_cast<size_t>(columns) * rows, 0);
    rects.clear();
    // Reserved to their largest per-frame sizes, so later frames normally need no new allocation.
    rects.reserve(static_cast<size_t>(columns) * rows);
    open.clear();
    open.reserve(static_cast<size_t>(columns));
    growing.clear();
    growing.reserve(static_cast<size_t>(columns));
}

void qV_FrameDamage::Clear() {
    std::fill(tiles.begin(), tiles.end(), uint8_t{0});
    rects.clear();
    any = false;
}

void qV_FrameDamage::MarkAll() {
    std::fill(tiles.begin(), tiles.end(), uint8_t{1});
    // An empty grid, from a zero-sized screen, leaves nothing damaged.
    any = !tiles.empty();
}

void qV_FrameDamage::Mark(float x0, float y0, float x1, float y1, const qV_Rect& clip) {
    // Reversed corners without NaN mark nothing; any NaN fails this comparison and reaches the
    // check below.
    if (!(x0 <= x1 && y0 <= y1)) {
        // NaN corners: where the device puts the primitive is anyone's guess.
        if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1)) MarkAll();
        return;
    }
    // The viewport the record draws in bounds it; a pixel's margin covers
    // the rasteriser's rounding at the edges.
    const float cx = std::floor(clip.x), cy = std::floor(clip.y);
    const float left = std::max(std::floor(x0) - 1, cx);
    const float top = std::max(std::floor(y0) - 1, cy);
    const float right = std::min({std::ceil(x1) + 1, cx + std::floor(clip.w), static_cast<float>(width)});
    const float bottom = std::min({std::ceil(y1) + 1, cy + std::floor(clip.h), static_cast<float>(height)});
    // Boxes wholly off screen or outside the clip mark nothing.
    if (!(left < right && top < bottom) || right <= 0 || bottom <= 0) return;
    // Example: x from 10.3 to 70.2 on an 800-wide screen and clip gives left 9 and right 72, so
    // columns 9/64 = 0 through 71/64 = 1.
    const int c0 = static_cast<int>(std::max(left, 0.0f)) / kTile;
    const int r0 = static_cast<int>(std::max(top, 0.0f)) / kTile;
    const int c1 = (static_cast<int>(right) - 1) / kTile;
    const int r1 = (static_cast<int>(bottom) - 1) / kTile;
    for (int r = r0; r <= r1; ++r)
        std::memset(&tiles[static_cast<size_t>(r) * columns + c0], 1, static_cast<size_t>(c1 - c0 + 1));
    any = true;
}

void qV_FrameDamage::MarkPrimitive(const qV_DeviceVertex* v, size_t count, const qV_Rect& clip) {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    bool nan = false;
    for (size_t i = 0; i < count; ++i) {
        // std::min and std::max can drop a NaN operand, so NaN is tracked apart from the box.
        nan = nan || std::isnan(v[i].x) || std::isnan(v[i].y);
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    if (nan) {
        MarkAll();
        return;
    }
    Mark(x0, y0, x1, y1, clip);
}

void qV_FrameDamage::MarkRecord(const qV_FrameRecord& frame, size_t index) {
    const qV_DrawRecord& record = frame.records[index];
    if (record.state.framebuffer != 0) {
        MarkAll(); // not the screen: nothing to bound it by
        return;
    }
    for (PrimitiveCursor c(frame, index); !c.Done(); c.Next())
        MarkPrimitive(c.Vertices(), c.Group(), record.state.clip);
}

void qV_FrameDamage::MarkPair(const qV_FrameRecord& next, size_t a, const qV_FrameRecord& shown, size_t b) {
    const qV_DrawRecord& ra = next.records[a];
    const qV_DrawRecord& rb = shown.records[b];
    // Different state, or drawing off screen, can change every primitive, so both records are
    // marked whole.
    if (!(ra.state == rb.state) || ra.state.framebuffer != 0) {
        MarkRecord(next, a);
        MarkRecord(shown, b);
        return;
    }
    PrimitiveCursor ca(next, a), cb(shown, b);
    // Primitives left over in the longer record have no partner and are marked alone.
    for (; !ca.Done() || !cb.Done();) {
        if (ca.Done()) {
            MarkPrimitive(cb.Vertices(), cb.Group(), rb.state.clip);
            cb.Next();
        } else if (cb.Done()) {
            MarkPrimitive(ca.Vertices(), ca.Group(), ra.state.clip);
            ca.Next();
        } else {
            // A quad and a triangle never draw alike, even over equal bytes.
            if (ca.Group() != cb.Group() ||
                std::memcmp(ca.Vertices(), cb.Vertices(), ca.Group() * sizeof(qV_DeviceVertex)) != 0) {
                MarkPrimitive(ca.Vertices(), ca.Group(), ra.state.clip);
                MarkPrimitive(cb.Vertices(), cb.Group(), rb.state.clip);
            }
            ca.Next();
            cb.Next();
        }
    }
}

bool qV_FrameDamage::Compute(const qV_FrameRecord& next, const qV_FrameRecord& shown) {
    Clear();
    const size_t n = next.records.size(), m = shown.records.size();
    // With equal counts, records pair by index and only unequal pairs are compared.
    if (n == m) {
        for (size_t i = 0; i < n; ++i)
            if (!next.SameRecord(i, shown)) MarkPair(next, i, shown, i);
    } else {
        size_t head = 0;
        while (head < n && head < m && next.SameRecord(head, shown))
            ++head;
        size_t tail = 0;
        // tail is bounded by what head left, so prefix and suffix never overlap. Example: n=5,
        // m=4, head 2, tail 1: next records 2..3 and shown record 2 are marked whole.
        while (tail < n - head && tail < m - head && next.SameRecord(n - 1 - tail, shown, m - 1 - tail))
            ++tail;
        for (size_t i = head; i < n - tail; ++i)
            MarkRecord(next, i);
        for (size_t i = head; i < m - tail; ++i)
            MarkRecord(shown, i);
    }
    // Nothing marked, so no rectangles are built.
    if (!any) return false;
    BuildRects();
    return !rects.empty();
}

void qV_FrameDamage::BuildRects() {
    // Runs of damaged tiles along each row; a run exactly under one of the
    // row above extends it downwards.
    rects.clear();
    open.clear();
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = &tiles[static_cast<size_t>(r) * columns];
        growing.clear();
        size_t scan = 0; // runs of the row above, in order of x
        for (int c = 0; c < columns;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns && row[end])
                ++end;
            // Edge tiles are cut to the screen: on a 1000-wide screen, column 15 ends at 1000, not
            // 1024.
            qV_PixelRect run{c * kTile, r * kTile, std::min(end * kTile, width),
                             std::min((r + 1) * kTile, height)};
            // Open runs starting left of this one can no longer grow, so they are finished.
            while (scan < open.size() && open[scan].x0 < run.x0)
                rects.push_back(open[scan++]);
            // Only an exact match of x extent extends a run downward; an open run that does not
            // match is finished later in this row.
            if (scan < open.size() && open[scan].x0 == run.x0 && open[scan].x1 == run.x1)
                run.y0 = open[scan++].y0;
            growing.push_back(run);
            c = end;
        }
        // Open runs that nothing in this row continued are finished.
        while (scan < open.size())
            rects.push_back(open[scan++]);
        // This row's runs become the open ones for the next row, and the old vector is reused as
        // scratch.
        std::swap(open, growing);
    }
    // Runs still open after the last row end at the screen's bottom.
    rects.insert(rects.end(), open.begin(), open.end());
    // Bands rebuilds rects from the tiles and discards the runs.
    if (rects.size() > kMaxBands) Bands();
    MergeRects();
}

void qV_FrameDamage::Bands() {
    // Scattered damage: one rectangle per row of tiles, from its first
    // damaged tile to its last, joined downwards while equal.
    rects.clear();
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = &tiles[static_cast<size_t>(r) * columns];
        int first = 0, last = columns - 1;
        while (first < columns && !row[first])
            ++first;
        if (first == columns) continue;
        // Needs no bound: the row has a damaged tile at first, so the scan stops there at the
        // latest.
        while (!row[last])
            --last;
        qV_PixelRect band{first * kTile, r * kTile, std::min((last + 1) * kTile, width),
                          std::min((r + 1) * kTile, height)};
        // Bands join downward only when adjacent rows span exactly the same columns.
        if (!rects.empty() && rects.back().y1 == band.y0 && rects.back().x0 == band.x0 &&
            rects.back().x1 == band.x1)
            rects.back().y1 = band.y1;
        else
            rects.push_back(band);
    }
}

void qV_FrameDamage::MergeRects() {
    // Too many rectangles: the two whose union adds the fewest pixels become
    // that union until few enough are left. Rectangles that overlap after a
    // merge would be drawn twice, so an overlapping one joins the union too.
    auto area = [](const qV_PixelRect& a) { return static_cast<long>(a.x1 - a.x0) * (a.y1 - a.y0); };
    auto join = [](const qV_PixelRect& a, const qV_PixelRect& b) {
        return qV_PixelRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                            std::max(a.y1, b.y1)};
    };
    auto overlap = [](const qV_PixelRect& a, const qV_PixelRect& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    while (rects.size() > kMaxRects) {
        size_t bestA = 0, bestB = 1;
        // -1 means none yet, so the first pair is taken and only a cheaper one replaces it.
        long bestCost = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Example: tiles (0,0,64,64) and (64,0,128,64) join at cost 0; (0,0,64,64) and
                // (128,0,192,64) cost 4096, the area of the gap between them.
                const long cost = area(join(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (bestCost < 0 || cost < bestCost) {
                    bestCost = cost;
                    bestA = i;
                    bestB = j;
                }
            }
        rects[bestA] = join(rects[bestA], rects[bestB]);
        // bestB is above bestA, so erasing it leaves bestA's index valid.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t k = 0; k < rects.size(); ++k)
                if (k != bestA && overlap(rects[k], rects[bestA])) {
                    rects[bestA] = join(rects[bestA], rects[k]);
                    // The scan restarts after each absorption, because the erase shifts indices
                    // and the grown union may now reach others.
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(k));
                    if (k < bestA) --bestA;
                    grew = true;
                    break;
                }
        }
    }
}

size_t qV_FrameDamage::Area() const {
    size_t total = 0;
    for (const qV_PixelRect& r : rects)
        total += static_cast<size_t>(r.x1 - r.x0) * static_cast<size_t>(r.y1 - r.y0);
    return total;
}

bool qV_FrameDamage::Touches(const qV_DeviceVertex* v, size_t count, const qV_PixelRect& rect) {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    // The box is widened by one pixel on each side below, like Mark's margin, so a primitive that
    // only grazes the rectangle counts as touching it.
    for (size_t i = 1; i < count; ++i) {
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    // NaN fails every comparison: such a primitive is kept, as a full redraw would draw it.
    return !(x1 + 1 < static_cast<float>(rect.x0) || x0 - 1 > static_cast<float>(rect.x1) ||
             y1 + 1 < static_cast<float>(rect.y0) || y0 - 1 > static_cast<float>(rect.y1));
}
