#pragma once

// Internal to the text subsystem: what a font keeps of its glyphs between
// texts, so a changed string is composed from glyphs rendered before
// instead of loading and stroking every glyph again.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// A glyph's 8-bit coverage with its top-left corner relative to the pen
// (left, and top above the baseline), as FreeType rendered it.
struct qV_GlyphMask {
    std::vector<uint8_t> pixels;
    int width = 0, rows = 0, left = 0, top = 0;
};

// A straight-alpha colour, 0..1.
struct qV_TextColour {
    float r, g, b, a;
};

// Rendered glyph masks by face style, pixel size, outline radius and glyph,
// the advances layout measures, and the colours coverage blends to on an
// empty pixel. Bounded: masks beyond kMaxBytes go least recently used
// first, advances and colours are forgotten wholesale past their counts,
// so strings with ever new code points or sizes cannot grow it.
class qV_GlyphCache {
  public:
    static constexpr size_t kMaxBytes = size_t{4} << 20;
    static constexpr size_t kMaxAdvances = 16384;
    static constexpr size_t kMaxRamps = 16;
    // What each kept mask costs beyond its pixels (entry, vector, map node).
    static constexpr size_t kEntryBytes = 96;

    // radius 0: the glyph's fill; 1..64: its outline stroked that many
    // pixels wide. style 0..3, size 1..1024.
    static uint64_t Key(int style, int size, int radius, uint32_t index);

    // The kept mask, or null.
    const qV_GlyphMask* Find(uint64_t key);
    // Keeps `mask` and returns it. The reference stays valid until the next
    // Keep (which may evict older masks) or Clear.
    const qV_GlyphMask& Keep(uint64_t key, qV_GlyphMask mask);

    // Layout advances in 26.6 units; `loaded` false for a glyph FreeType
    // could not load.
    bool FindAdvance(uint64_t key, long& advance, bool& loaded) const;
    void KeepAdvance(uint64_t key, long advance, bool loaded);

    // The pixel (blue, green, red, alpha) that blending `colour` at each
    // coverage onto an empty pixel gives, filled by the raster as
    // coverages are first met; `skip` marks coverages that leave the pixel
    // as it is. `over` remembers recent blends onto other pixels (a fill
    // over its outline meets the same outline pixel again and again):
    // key = (pixel << 8 | coverage) + 1, 0 for an empty slot.
    static constexpr size_t kOverSlots = 512;
    struct Ramp {
        uint8_t bgra[256][4];
        bool known[256];
        bool skip[256];
        struct Over {
            uint64_t key;
            uint32_t out;
        } over[kOverSlots];
    };
    Ramp& RampFor(const qV_TextColour& colour);

    void Clear();
    size_t Bytes() const { return bytes_; }
    size_t Count() const { return masks_.size(); }

  private:
    struct Entry {
        qV_GlyphMask mask;
        uint64_t lastUse = 0;
    };
    void Evict(uint64_t keep);

    std::unordered_map<uint64_t, Entry> masks_;
    std::unordered_map<uint64_t, long> advances_; // LONG_MIN: not loadable
    struct KeyedRamp {
        uint32_t bits[4];
        Ramp ramp;
    };
    std::vector<KeyedRamp> ramps_;
    size_t nextRamp_ = 0; // the one replaced next once all are in use
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};
