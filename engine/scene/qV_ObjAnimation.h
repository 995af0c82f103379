#pragma once

#include "engine/data/qV_ScriptInterface.h"
#include "engine/scene/qV_KeyTrack.h"

#include <cstdint>
#include <memory>
#include <string>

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

// One running property animation of an object.
// What every frame reads comes first and the track is held in place: one
// cache line and one pointer fewer per animation per frame.
struct qV_ObjAnimation {
    int32_t kind = Anim_PosX;
    bool relative = false;
    qV_KeyTrack track{false, 0, {}};
    std::string paramName; // kind 13 only
    std::shared_ptr<qV_ScriptInterface> callback;
};
