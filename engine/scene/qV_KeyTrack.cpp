/*
 * Stores keyframe tracks and evaluates them frame by frame. Lists of up to two keys live inline,
 * and larger ones take a heap array whose size is added to a process-wide counter. Evaluate
 * interpolates within the cached segment while time stays inside it. Otherwise EvaluateSearching
 * finds the key again with FindKey, loads the new segment, and handles the last key.
 */
#include "engine/scene/qV_KeyTrack.h"

#include <cmath>
#include <utility>

namespace {
size_t g_heapKeys = 0;
} // namespace

size_t qV_KeyList::HeapKeys() {
    return g_heapKeys;
}

qV_KeyList::qV_KeyList(size_t n) : count(static_cast<uint32_t>(n)) {
    if (n > kInlineKeys) {
        heap = std::make_unique<qV_Key[]>(n);
        // The counter grows by the heap keys allocated; the destructor and move assignment
        // subtract them again.
        g_heapKeys += n;
    }
}

qV_KeyList::qV_KeyList(qV_KeyList&& other) noexcept {
    *this = std::move(other);
}

qV_KeyList::~qV_KeyList() {
    if (heap) g_heapKeys -= count;
}

qV_KeyList& qV_KeyList::operator=(qV_KeyList&& other) noexcept {
    if (this == &other) return *this;
    if (heap) g_heapKeys -= count;
    count = other.count;
    heap = std::move(other.heap);
    if (!heap)
        for (size_t i = 0; i < count; ++i)
            inlineKeys[i] = other.inlineKeys[i];
    // The heap keys now belong to this list, so the source's count drops to 0 and its destructor
    // subtracts nothing.
    other.count = 0;
    return *this;
}

qV_KeyTrack::qV_KeyTrack(bool loopFlag, int componentCount, const std::vector<float>& flatKeys)
    : loop(loopFlag), components(componentCount) {
    if (components <= 0 || components > kMaxComponents) return;
    const size_t stride = static_cast<size_t>(components) + 2;
    // Extra floats that do not fill a whole key are dropped: 2 components give a stride of 4, so
    // 10 floats make 2 keys.
    const size_t count = flatKeys.size() / stride;
    keys = qV_KeyList(count);
    for (size_t i = 0; i < count; ++i) {
        const float* k = &flatKeys[i * stride];
        qV_Key& key = keys[i];
        key.time = k[0];
        key.ease = EaseFromCode(k[1]);
        for (int c = 0; c < components; ++c)
            key.value[c] = k[2 + c];
    }
    keyCount = static_cast<int>(keys.size());
}

size_t qV_KeyTrack::FindKey(float at) const {
    // Backwards (a wrap, a rewound clock) or NaN: start over from key 0.
    size_t k = (searchKey < keys.size() && at >= searchTime) ? searchKey : 0;
    // With keys at 0, 1 and 2, a time of 1.5 stops at key 1 and a time of 5 stops at key 2.
    while (k + 1 < keys.size() && keys[k + 1].time <= at)
        ++k;
    searchKey = static_cast<uint32_t>(k);
    searchTime = at;
    return k;
}

void qV_KeyTrack::LoadSegment(size_t k) {
    const qV_Key& from = keys[k];
    const qV_Key& to = keys[k + 1];
    segment.fromTime = from.time;
    segment.toTime = to.time;
    for (int c = 0; c < kMaxComponents; ++c) {
        segment.from[c] = from.value[c];
        segment.delta[c] = to.value[c] - from.value[c];
    }
    segment.ease = static_cast<int8_t>(to.ease);
    segment.valid = true;
}

bool qV_KeyTrack::EvaluateSearching(float dt, float out[kMaxComponents]) {
    if (keys.empty()) return false;
    elapsed += dt;
    const size_t k = FindKey(elapsed);
    if (k + 1 == keys.size()) {
        const qV_Key& last = keys[k];
        for (int c = 0; c < components; ++c)
            out[c] = last.value[c];
        // A looping track starts over from time 0; otherwise it is finished and Evaluate then
        // returns false.
        if (loop)
            elapsed = 0;
        else
            finished = true;
        fired = true;
        segment.valid = false;
        return true;
    }
    LoadSegment(k);
    Interpolate(elapsed, out);
    return true;
}
