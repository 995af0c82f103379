#pragma once

#include "engine/data/qV_FormatField.h"

// The atlas file ("name.xml" beside its page pictures): the fields its
// reader (qV_FrameTexture.cpp) names and the reference lists.
inline constexpr qV_FormatField kAtlasFields[] = {
    {"(file)", "frametexture", "element", "—", "The root: an atlas."},
    {"frametexture", "frame", "element", "—",
     "One frame, in order: a sprite's `frame` property counts them from 0 (or names an alias)."},
    {"frame", "texture", "string", "none",
     "The page picture the frame is cut from, relative to the atlas's folder. A frame without it only "
     "carries an alias."},
    {"frame", "left", "int", "0", "Left edge of the frame on its page, in pixels."},
    {"frame", "top", "int", "0", "Top edge of the frame on its page, in pixels."},
    {"frame", "widht", "int", "0", "Width of the frame in pixels (spelled so, as the atlas tools write it)."},
    {"frame", "height", "int", "0", "Height of the frame in pixels."},
    {"frame", "x", "int", "0",
     "The frame's pivot from its left edge: the point drawn at the object's position."},
    {"frame", "y", "int", "0", "The frame's pivot from its top edge."},
    {"frame", "alias", "int", "none",
     "Another number the frame answers to: `frame = alias` shows this frame (an alias wins over an index)."},
};
