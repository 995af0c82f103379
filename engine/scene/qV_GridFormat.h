#pragma once

#include "engine/data/qV_FormatField.h"

// The deformable grid file ("name.xml", root "grid"): the fields its reader
// (qV_GridRes.cpp) names and the reference lists.
inline constexpr qV_FormatField kGridFields[] = {
    {"(file)", "grid", "element", "—", "The root: a grid."},
    {"grid", "texture", "string", "none", "The picture or atlas stretched over the mesh."},
    {"grid", "frame", "int", "0", "The atlas frame used as the picture (0 for a plain picture)."},
    {"grid", "loop", "0/1", "0", "1 plays the frames over and over; 0 stops on the last."},
    {"grid", "fps", "number", "0", "Key frames per second when played."},
    {"grid", "frames", "element", "—", "Holds the key frames, in order."},
    {"frames", "frame", "element", "—", "One key frame: the position of every vertex."},
    {"frame", "interp", "int", "0",
     "Easing into the next key frame: 0 linear, 1 in, 2 out, 3 in-out (the curves of property "
     "animations)."},
    {"frame", "vertex", "element", "—", "One vertex of the key frame."},
    {"vertex", "id", "int", "0", "The vertex's number, which triangles refer to."},
    {"vertex", "pos_x", "number", "0", "Horizontal position in pixels from the object's position."},
    {"vertex", "pos_y", "number", "0", "Vertical position in pixels from the object's position."},
    {"vertex", "tu", "number", "0", "Horizontal picture coordinate, 0 (left) to 1 (right)."},
    {"vertex", "tv", "number", "0", "Vertical picture coordinate, 0 (top) to 1 (bottom)."},
    {"grid", "triangles", "element", "—", "Holds the mesh's triangles."},
    {"triangles", "triangle", "element", "—",
     "One drawn triangle; one that names a vertex some key frame lacks is not drawn (with a warning)."},
    {"triangle", "vertex_0", "int", "0", "The `id` of the triangle's first vertex."},
    {"triangle", "vertex_1", "int", "0", "The `id` of its second vertex."},
    {"triangle", "vertex_2", "int", "0", "The `id` of its third vertex."},
};
