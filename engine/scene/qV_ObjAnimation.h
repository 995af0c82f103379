#pragma once

#include "engine/core/qV_AlignedAlloc.h"
#include "engine/data/qV_Data.h"
#include "engine/data/qV_ScriptInterface.h"
#include "engine/scene/qV_KeyTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Animated property kinds; kind 2 exists in the numbering but has no effect.
enum qV_AnimKind : int32_t {
    Anim_PosX = 0,
    Anim_PosY = 1,
    Anim_Unused = 2,
    Anim_PosXY = 3,
    Anim_ScaleX = 4,
    Anim_ScaleY = 5,
    Anim_ScaleXY = 6,
    Anim_Angle = 7,
    Anim_Alpha = 8,
    Anim_ColorR = 9,
    Anim_ColorG = 10,
    Anim_ColorB = 11,
    Anim_ColorRGB = 12,
    Anim_Param = 13, // any other property, through the property table
};

// Values per key for a kind: 2 for the pairs, 3 for colour, 1 otherwise.
int ComponentsOfKind(int32_t kind);
// Script property name to kind; any name not listed is a parameter animation.
int32_t AnimKindFromName(const std::string& name);

// One running property animation of an object. Aligned to a cache line,
// with what every frame reads in its first line (the kind, the track's
// flags, clock and current span); the rest fills two more.
struct alignas(64) qV_ObjAnimation {
    int32_t kind = Anim_PosX;
    bool relative = false;
    qV_KeyTrack track{false, 0, {}};
    std::string paramName; // kind 13 only
    std::shared_ptr<qV_ScriptInterface> callback;
    // Kind 13: the one-entry property table {paramName: value} handed to
    // SetParams, made once; each frame only its value changes.
    std::unique_ptr<qV_DataTable> paramTable;
    qV_DataFloat* paramValue = nullptr; // inside paramTable
};

// The running property animations of an object, in start order, held side
// by side in one block: the per-frame step reaches all of an object's
// animations through one pointer. An element is reached as a pointer
// (list[i]->kind), valid until the list next changes.
class qV_AnimationList {
  public:
    static constexpr size_t kFirstCapacity = 3;

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    qV_ObjAnimation* operator[](size_t i) { return &items[i]; }
    const qV_ObjAnimation* operator[](size_t i) const { return &items[i]; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    qV_ObjAnimation& Append() {
        // Objects run one to three animations (position, angle, alpha):
        // room for three at once keeps an object's animations in one
        // block of the size they need.
        if (items.capacity() == 0) items.reserve(kFirstCapacity);
        return items.emplace_back();
    }
    void EraseAt(size_t i) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(i)); }
    // Removes the finished animations; how many went.
    size_t EraseFinished();
    void clear() { items.clear(); }

  private:
    std::vector<qV_ObjAnimation, qV_AlignedAllocator<qV_ObjAnimation>> items;
};
