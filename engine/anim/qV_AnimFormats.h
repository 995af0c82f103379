/*
 * Reference tables for the animation files, one row per element or attribute: its parent, its
 * name, its kind, its default and what it means. The root table shows how a reader tells the kinds
 * apart: `type` marks a frame or complex animation, while `version` together with `fps` and no
 * `type` marks a flash animation. A file with neither is ignored. The other two tables list what
 * each kind reads. Elements carry a dash instead of a default.
 */
#pragma once

#include "engine/data/qV_FormatField.h"

// The frame and flash animation files (root "animation"): the fields their
// readers (qV_Animation.cpp, qV_AnimImpl_Frame.cpp, qV_AnimImpl_Flash.cpp)
// name and the reference lists.

// What tells the kinds of animation file apart.
inline constexpr qV_FormatField kAnimationRootFields[] = {
    {"(file)", "animation", "element", "—", "The root of every animation file."},
    {"animation", "type", "string", "none",
     "\"frame\" for a frame animation, \"complex\" for a complex one; absent for a flash animation."},
    {"animation", "version", "string", "none",
     "Present (with `fps`) in a flash animation, which has no `type`; a file with neither is ignored."},
    {"animation", "fps", "number", "none", "Present (with `version`) in a flash animation."},
};

// A frame animation is one atlas plus named sequences that index into it. A sequence with
// `frametime` 100 and five frames takes half a second per pass, then loops or stops and calls the
// end callback.
inline constexpr qV_FormatField kFrameAnimFields[] = {
    {"(file)", "animation", "element", "—", "The root, with `type=\"frame\"`."},
    {"animation", "frame_texture", "string", "none",
     "The atlas the frames come from, relative to the animation's folder."},
    {"animation", "function", "element", "—",
     "One named sequence of frames, played by `qv.obj.anim.Play(name, function)`."},
    {"function", "name", "string", "empty", "The sequence's name."},
    {"function", "frametime", "int", "0", "How long each frame shows, in milliseconds."},
    {"function", "loop", "0/1", "0",
     "1 starts again after the last frame; 0 stops and calls the end callback."},
    {"function", "alpha", "0/1", "0", "1 fades each frame into the next instead of cutting."},
    {"function", "frame", "element", "—", "One step of the sequence."},
    {"frame", "idx", "int", "0", "The atlas frame (index or alias) shown at this step."},
};

// Pictures are numbered 0, 1, 2 in the order of `<objects>`, and a frame's state refers to one by
// that number in `id`. Because absent attributes keep the previous state, a frame only needs the
// attributes that change. The matrix defaults (m00 and m11 at 1, the others at 0) leave a picture
// unturned and unscaled. Blend mode 1 is not listed.
inline constexpr qV_FormatField kFlashAnimFields[] = {
    {"(file)", "animation", "element", "—", "The root, with `version` and `fps` and no `type`."},
    {"animation", "fps", "number", "none",
     "Frames per second; a rate that is not a positive number shows one frame per update."},
    {"animation", "loop", "0/1", "0", "1 goes back to `loop_frame` after the last frame."},
    {"animation", "loop_frame", "int", "0", "The frame a loop goes back to."},
    {"animation", "objects", "element", "—", "Holds the pictures the frames place."},
    {"objects", "object", "element", "—", "One picture, numbered by its order from 0."},
    {"object", "res", "string", "empty", "The picture or atlas, relative to the animation's folder."},
    {"object", "type", "string", "empty", "\"texture\" for a picture, \"frametexture\" for an atlas."},
    {"object", "w", "number", "0", "The picture's width in pixels."},
    {"object", "h", "number", "0", "The picture's height in pixels."},
    {"object", "id", "string", "empty",
     "In `<objects>`: the picture's name. In a frame: the number of the picture the state is for."},
    {"animation", "frames", "element", "—", "Holds the frames, in order."},
    {"frames", "frame", "element", "—",
     "One frame: an `<object>` state for each picture shown. A state's absent attributes keep the "
     "picture's values from its previous state. The placement, opacity and tint attributes below may "
     "also stand on `<animation>`, placing the whole animation."},
    {"object", "frame", "int", "0", "The atlas frame shown."},
    {"object", "alp", "number", "1", "Opacity, 0 to 1."},
    {"object", "m00", "number", "1", "The placement matrix: x axis, horizontal part."},
    {"object", "m10", "number", "0", "The placement matrix: y axis, horizontal part."},
    {"object", "m01", "number", "0", "The placement matrix: x axis, vertical part."},
    {"object", "m11", "number", "1", "The placement matrix: y axis, vertical part."},
    {"object", "pos_x", "number", "0", "Horizontal position in pixels."},
    {"object", "pos_y", "number", "0", "Vertical position in pixels."},
    {"object", "color_r", "number", "1", "Red tint, 0 to 1."},
    {"object", "color_g", "number", "1", "Green tint, 0 to 1."},
    {"object", "color_b", "number", "1", "Blue tint, 0 to 1."},
    {"object", "blendmode", "int", "0", "How it is drawn: 0 normal, 2 added light, 3 darken, 4 multiply."},
};
