#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Easing codes carried by a key; they shape the way towards that key.
enum qV_Ease : int32_t { Ease_Linear = 0, Ease_In = 1, Ease_Out = 2, Ease_InOut = 3 };

// The easing code a script float stands for: 1, 2 or 3 within 0.0001, else linear.
int32_t EaseFromCode(float code);
// t in 0..1 shaped by an easing code (the curves use the 7-digit constants
// the content was authored against, so values match to the last bit).
float ApplyEase(int32_t ease, float t);

struct qV_Key {
    float time = 0;
    float value[3] = {0, 0, 0};
    int32_t ease = Ease_Linear;
};

// One keyframe track with one to three components.
class qV_KeyTrack {
  public:
    static constexpr int kMaxComponents = 3;

    // flatKeys holds (components + 2) floats per key: time, ease code, values.
    // Zero keys, zero or more than three components give an empty track.
    qV_KeyTrack(bool loop, int components, const std::vector<float>& flatKeys);

    // Advances by dt and writes the current values into out; false when the
    // track has no output (empty or finished).
    bool Evaluate(float dt, float out[kMaxComponents]);

    bool IsEmpty() const { return keys.empty(); }

    // Index of the last key whose time is at most elapsed, as a scan from
    // key 0 finds it (with keys out of time order too: the scan stops at the
    // first key whose successor lies ahead).
    size_t FindKey(float at) const;

    bool loop = false;
    int keyCount = 0;
    int components = 0;
    std::vector<qV_Key> keys;
    float elapsed = 0;
    bool finished = false;
    bool fired = false;

  private:
    // Where the last search ended and for which time: while time only moves
    // forwards the scan can resume there, since every key it passed then
    // lies behind it still.
    // (32 bits: the track stays within the allocation size it had.)
    mutable uint32_t searchKey = 0;
    mutable float searchTime = 0;
};
