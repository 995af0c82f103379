/*
 * Keeps a font's rendered glyph masks, glyph advances and per-colour blend ramps, each under its
 * own bound. Masks sit in a hash map stamped from a rising use counter. Keep adds each mask's cost
 * to a byte total, and once the total passes kMaxBytes, Evict drops the least recently used masks.
 * Advances are dropped all at once when full, and ramps are replaced round robin, so neither
 * tracks age.
 */
#include "engine/text/qV_GlyphCache.h"

#include <algorithm>
#include <bit>
#include <climits>

// Values wider than their field are masked to its bits, so size 2048 packs as size 0. Example:
// style 1, size 32, radius 0, index 65 gives (1 << 50) | (32 << 32) | 65.
uint64_t qV_GlyphCache::Key(int style, int size, int radius, uint32_t index) {
    // 2 bits of style, 7 of radius, 11 of size, 32 of glyph index.
    return (static_cast<uint64_t>(style & 3) << 50) | (static_cast<uint64_t>(radius & 0x7F) << 43) |
           (static_cast<uint64_t>(size & 0x7FF) << 32) | index;
}

const qV_GlyphMask* qV_GlyphCache::Find(uint64_t key) {
    const auto it = masks_.find(key);
    if (it == masks_.end()) return nullptr;
    // A hit refreshes the stamp, so masks read every frame are evicted last.
    it->second.lastUse = ++clock_;
    return &it->second.mask;
}

const qV_GlyphMask& qV_GlyphCache::Keep(uint64_t key, qV_GlyphMask mask) {
    const size_t cost = mask.pixels.size() + kEntryBytes;
    Entry& entry = masks_[key];
    // A fresh map entry has lastUse 0, while every stamp is at least 1 because the clock is
    // incremented first. A non-zero stamp therefore means the key is being replaced, and its old
    // cost leaves the total before the new cost is added.
    if (entry.lastUse != 0) bytes_ -= entry.mask.pixels.size() + kEntryBytes;
    entry.mask = std::move(mask);
    entry.lastUse = ++clock_;
    bytes_ += cost;
    // The key just kept is spared, so the reference returned below survives the eviction.
    if (bytes_ > kMaxBytes) Evict(key);
    return entry.mask;
}

void qV_GlyphCache::Evict(uint64_t keep) {
    // Down to three quarters at once, so evicting runs once per many new
    // glyphs, not at every one.
    std::vector<std::pair<uint64_t, uint64_t>> byAge; // last use, key
    byAge.reserve(masks_.size());
    for (const auto& [key, entry] : masks_)
        if (key != keep) byAge.emplace_back(entry.lastUse, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [lastUse, key] : byAge) {
        // Stops at three quarters of kMaxBytes (3 MiB); the spared entry alone can keep the total
        // above that.
        if (bytes_ <= kMaxBytes / 4 * 3) break;
        const auto it = masks_.find(key);
        bytes_ -= it->second.mask.pixels.size() + kEntryBytes;
        masks_.erase(it);
    }
}

bool qV_GlyphCache::FindAdvance(uint64_t key, long& advance, bool& loaded) const {
    const auto it = advances_.find(key);
    if (it == advances_.end()) return false;
    // LONG_MIN marks a glyph that could not be loaded, so such a glyph is remembered too and is
    // not retried.
    loaded = it->second != LONG_MIN;
    advance = loaded ? it->second : 0;
    return true;
}

void qV_GlyphCache::KeepAdvance(uint64_t key, long advance, bool loaded) {
    if (advances_.size() >= kMaxAdvances) advances_.clear();
    advances_[key] = loaded ? advance : LONG_MIN;
}

qV_GlyphCache::Ramp& qV_GlyphCache::RampFor(const qV_TextColour& colour) {
    // Compared bit by bit: a colour of -0 or NaN has its own ramp.
    const uint32_t bits[4] = {std::bit_cast<uint32_t>(colour.r), std::bit_cast<uint32_t>(colour.g),
                              std::bit_cast<uint32_t>(colour.b), std::bit_cast<uint32_t>(colour.a)};
    for (KeyedRamp& k : ramps_)
        if (std::equal(bits, bits + 4, k.bits)) return k.ramp;
    // Reserving all kMaxRamps slots at once means emplace_back never reallocates, so a ramp
    // reference a caller holds keeps its address until round robin reuses that slot.
    if (ramps_.capacity() < kMaxRamps) ramps_.reserve(kMaxRamps); // references stay valid
    KeyedRamp* slot = nullptr;
    if (ramps_.size() < kMaxRamps) {
        slot = &ramps_.emplace_back();
    } else {
        slot = &ramps_[nextRamp_];
        nextRamp_ = (nextRamp_ + 1) % kMaxRamps;
    }
    std::copy(bits, bits + 4, slot->bits);
    std::fill(std::begin(slot->ramp.known), std::end(slot->ramp.known), false);
    std::fill(std::begin(slot->ramp.over), std::end(slot->ramp.over), Ramp::Over{0, 0});
    return slot->ramp;
}

void qV_GlyphCache::Clear() {
    masks_.clear();
    advances_.clear();
    ramps_.clear();
    nextRamp_ = 0;
    bytes_ = 0;
}
