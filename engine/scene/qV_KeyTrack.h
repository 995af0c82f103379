#pragma once

#include "engine/math/qV_Ease.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct qV_Key {
    float time = 0;
    float value[3] = {0, 0, 0};
    int32_t ease = Ease_Linear;
};

// The keys of a track. The per-frame evaluation reads them only when it
// passes a key (see qV_KeyTrack); two keys, the most common track, live
// inside the track itself, more in one allocation of their own.
class qV_KeyList {
  public:
    static constexpr size_t kInlineKeys = 2;
    // Keys held in allocations of their own, by all lists together. Scripts
    // hand over key tables of any size, as often as they like: new tracks
    // beyond kMaxHeapKeys are refused (qV_Object::Animate).
    static size_t HeapKeys();
    static constexpr size_t kMaxHeapKeys = size_t{1} << 22;

    qV_KeyList() = default;
    // count default keys.
    explicit qV_KeyList(size_t count);
    qV_KeyList(qV_KeyList&& other) noexcept;
    qV_KeyList& operator=(qV_KeyList&& other) noexcept;
    ~qV_KeyList();
    qV_KeyList(const qV_KeyList&) = delete;
    qV_KeyList& operator=(const qV_KeyList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    qV_Key* data() { return heap ? heap.get() : inlineKeys; }
    const qV_Key* data() const { return heap ? heap.get() : inlineKeys; }
    qV_Key& operator[](size_t i) { return data()[i]; }
    const qV_Key& operator[](size_t i) const { return data()[i]; }
    const qV_Key* begin() const { return data(); }
    const qV_Key* end() const { return data() + count; }

  private:
    uint32_t count = 0;
    std::unique_ptr<qV_Key[]> heap; // only beyond kInlineKeys
    qV_Key inlineKeys[kInlineKeys];
};

// One keyframe track with one to three components.
class qV_KeyTrack {
  public:
    static constexpr int kMaxComponents = 3;

    // flatKeys holds (components + 2) floats per key: time, ease code, values.
    // Zero keys, zero or more than three components give an empty track.
    qV_KeyTrack(bool loop, int components, const std::vector<float>& flatKeys);

    // Advances by dt and writes the current values into out; false when the
    // track has no output (empty or finished). A frame that stays between
    // the same two keys as the last one (what FindKey would find: it resumes
    // there and the next key lies ahead) reads nothing but the span.
    bool Evaluate(float dt, float out[kMaxComponents]) {
        if (finished) return false;
        if (segment.valid) {
            const float at = elapsed + dt;
            if (at >= searchTime && at < segment.toTime) {
                elapsed = at;
                searchTime = at;
                Interpolate(at, out);
                return true;
            }
        }
        return EvaluateSearching(dt, out);
    }

    bool IsEmpty() const { return keys.empty(); }

    // Index of the last key whose time is at most elapsed, as a scan from
    // key 0 finds it (with keys out of time order too: the scan stops at the
    // first key whose successor lies ahead).
    size_t FindKey(float at) const;

    // What every evaluation reads comes first and fills, with the kind of
    // the animation holding the track, one cache line: the flags, the clock
    // and the span between the key found last and the next one.
    bool loop = false;
    bool finished = false;
    bool fired = false;
    int keyCount = 0;
    int components = 0;
    float elapsed = 0;

  private:
    // Where the last search ended (searchKey, below) and for which time:
    // while time only moves forwards the scan can resume there, since every
    // key it passed then lies behind it still.
    mutable float searchTime = 0;
    // The keys searchKey and searchKey + 1 as an evaluation reads them: a
    // frame that stays between them needs nothing else.
    struct Segment {
        float fromTime = 0, toTime = 0;
        float from[kMaxComponents] = {0, 0, 0};
        float delta[kMaxComponents] = {0, 0, 0}; // later key's values minus the earlier's
        int8_t ease = Ease_Linear;
        bool valid = false;
    } segment;
    // (32 bits: the track stays within the allocation size it had.)
    mutable uint32_t searchKey = 0;

    void LoadSegment(size_t k);
    // Evaluate when the key has to be searched for.
    bool EvaluateSearching(float dt, float out[kMaxComponents]);
    void Interpolate(float at, float out[kMaxComponents]) const {
        const float span = segment.toTime - segment.fromTime;
        // Two keys at the same time: jump straight to the later one.
        const float t = span > 0 ? (at - segment.fromTime) / span : 1.0f;
        const float e = segment.ease == Ease_Linear ? t : ApplyEase(segment.ease, t);
        for (int c = 0; c < components; ++c)
            out[c] = segment.from[c] + e * segment.delta[c];
    }

  public:
    qV_KeyList keys;
};
