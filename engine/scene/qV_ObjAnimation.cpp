/*
 * Maps script property names to animation kinds, gives how many values each kind's keys carry, and
 * prunes finished tracks from an object's animation list.
 */
#include "engine/scene/qV_ObjAnimation.h"

#include <array>
#include <utility>

int ComponentsOfKind(int32_t kind) {
    switch (kind) {
    case Anim_PosXY:
    case Anim_ScaleXY:
        return 2;
    case Anim_ColorRGB:
        return 3;
    default:
        return 1;
    }
}

int32_t AnimKindFromName(const std::string& name) {
    // Compared in this order; the first exact match wins.
    static const std::array<std::pair<const char*, int32_t>, 12> kNames = {{
        {"alp", Anim_Alpha},
        {"pos_xy", Anim_PosXY},
        {"pos_x", Anim_PosX},
        {"pos_y", Anim_PosY},
        {"ang", Anim_Angle},
        {"scale_xy", Anim_ScaleXY},
        {"scale_x", Anim_ScaleX},
        {"scale_y", Anim_ScaleY},
        {"color_r", Anim_ColorR},
        {"color_g", Anim_ColorG},
        {"color_b", Anim_ColorB},
        {"color_rgb", Anim_ColorRGB},
    }};
    // Matching is exact and case-sensitive, so "POS_X" or "alpha" falls through to a parameter
    // animation.
    for (const auto& [text, kind] : kNames)
        if (name == text) return kind;
    return Anim_Param;
}

size_t qV_AnimationList::EraseFinished() {
    // std::erase_if keeps the survivors in start order and returns how many went: three animations
    // with one finished leave two and return 1.
    return std::erase_if(items, [](const qV_ObjAnimation& a) { return a.track.finished; });
}
