/*
 * Picks a random opaque pixel of a mask texture frame, as a position centred on the mask. Draw
 * first tries random pixels through HitTestPixel; if every try misses, it falls back to a list of
 * all opaque pixels, which Points builds once per texture, frame and size and keeps for later
 * draws.
 */
#include "engine/particles/qV_MaskSampler.h"

#include "engine/core/Log.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/math/qV_Random.h"
#include "engine/render/qV_Texture.h"

namespace {

// Masks one system keeps lists for; an animated mask object runs through
// its frames, and the lists then start over.
constexpr size_t kMaxLists = 8;

} // namespace

bool qV_MaskSampler::Draw(const std::shared_ptr<qV_Texture>& texture, float width, float height, int frame,
                          int tries, float& x, float& y) {
    // Under one pixel there is nothing to draw from (and a draw below 0 would
    // divide by zero).
    if (!texture || !(width >= 1) || !(height >= 1) || width > 1e9f || height > 1e9f) return false;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    qV_DrawParams params;
    params.frame = frame;
    for (int i = 0; i < tries; ++i) {
        // Positions are centred: a width of 10 gives x from -5 to 4.
        x = static_cast<float>(qV_RandomBelow(w)) - width / 2;
        y = static_cast<float>(qV_RandomBelow(h)) - height / 2;
        if (texture->HitTestPixel(x, y, params)) return true;
    }
    // The list is used only after every try missed, or at once when tries is 0 or less.
    const List& list = Points(texture, width, height, frame);
    if (list.points.empty()) return false;
    // A point is py x w + px: with w 10, point 37 gives px 7 and py 3, so x = 2 and y = -2 on a 10
    // x 10 mask.
    const uint32_t point = list.points[static_cast<size_t>(qV_Random()) % list.points.size()];
    x = static_cast<float>(point % static_cast<uint32_t>(list.w)) - width / 2;
    y = static_cast<float>(point / static_cast<uint32_t>(list.w)) - height / 2;
    return true;
}

const qV_MaskSampler::List& qV_MaskSampler::Points(const std::shared_ptr<qV_Texture>& texture, float width,
                                                   float height, int frame) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // A list matches only on the same texture, frame and integer size.
    for (const List& list : lists_)
        if (list.texture == texture && list.frame == frame && list.w == w && list.h == h) return list;
    // Once kMaxLists lists exist, all of them are dropped rather than one.
    if (lists_.size() >= kMaxLists) lists_.clear();
    List& list = lists_.emplace_back();
    list.texture = texture;
    list.frame = frame;
    list.w = w;
    list.h = h;
    // A mask that is too large still gets a cached, empty list, so the warning is logged once per
    // list and Draw returns false after a missed search.
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxListedPoints) {
        Log("Warning: mask picture %s is %d x %d, too large to list its opaque pixels; particles its search "
            "misses are born without it. Use a mask of at most %llu pixels.",
            texture->name.c_str(), w, h, static_cast<unsigned long long>(kMaxListedPoints));
        return list;
    }
    // The same points, in the same coordinates, as the search draws.
    qV_DrawParams params;
    params.frame = frame;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (texture->HitTestPixel(static_cast<float>(px) - width / 2, static_cast<float>(py) - height / 2,
                                      params))
                list.points.push_back(static_cast<uint32_t>(py) * static_cast<uint32_t>(w) +
                                      static_cast<uint32_t>(px));
    return list;
}
