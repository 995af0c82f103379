/*
 * Binds every script key of an object to a member or accessor through one descriptor table,
 * kFields. Each entry carries its text, optional conditions and follow-up steps, and a flag that
 * keeps it out of the short listing. SetParams reads a data table through the table in its order,
 * GetParams writes one from it, and PropertyDocs turns it into documentation. Because all three
 * walk the same array, a key added there is read, reported and documented alike. The property
 * check in qV_PropertyCheck.cpp builds its list of known keys from these docs as well.
 */
#include "engine/scene/qV_FieldTable.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using O = qV_Object;

// Passed to When on the inputrect_x, inputrect_y, inputrect_w and inputrect_h fields, so those
// keys depend on inputrect_init. The table lists inputrect_init before them, so that flag is
// already read by the time they are.
bool InputRectGiven(const O& o) {
    return o.inputRectSet;
}
// Same gate for the croprect_* sides, keyed on croprect_init, which the table also lists before
// the sides.
bool CropRectGiven(const O& o) {
    return o.cropRectSet;
}

// Every object's keys, in reading order: the name first, the rectangles'
// sides after their *_init, the resource last (loading it may read the
// rest).
constexpr qV_Field<O> kFields[] = {
    qV_SetterField<O>(
        "name", [](const O& o) { return o.name; }, [](O& o, const std::string& v) { o.SetName(v); },
        "The object's name: how scripts and handlers find it. A later object of the same name takes "
        "the name over."),
    qV_PlainField<O>(
        "pos_x", [](O& o) -> auto& { return o.pos_x; },
        "Position in the parent's units; the visible root spans the 1024x768 design area."),
    qV_PlainField<O>(
        "pos_y", [](O& o) -> auto& { return o.pos_y; }, "Position downward in the parent's units."),
    // Writing the order key tells the parent to sort its children.
    qV_SetterField<O>(
        "pos_z", [](const O& o) -> float { return o.pos_z; }, [](O& o, float v) { o.pos_z = v; },
        "Drawing order among siblings: higher is drawn later (on top)."),
    qV_PlainField<O>(
        "ang", [](O& o) -> auto& { return o.ang; }, "Rotation in radians, clockwise."),
    qV_PlainField<O>(
        "scale_x", [](O& o) -> auto& { return o.scale_x; }, "Horizontal scale."),
    qV_PlainField<O>(
        "scale_y", [](O& o) -> auto& { return o.scale_y; }, "Vertical scale."),
    qV_PlainField<O>(
        "alp", [](O& o) -> auto& { return o.localParams.alpha; }, "Opacity 0..1, multiplied down the tree."),
    qV_PlainField<O>(
        "color_r", [](O& o) -> auto& { return o.localParams.color_r; },
        "Red multiplier 0..1, multiplied down the tree."),
    qV_PlainField<O>(
        "color_g", [](O& o) -> auto& { return o.localParams.color_g; }, "Green multiplier 0..1."),
    qV_PlainField<O>(
        "color_b", [](O& o) -> auto& { return o.localParams.color_b; }, "Blue multiplier 0..1."),
    qV_PlainField<O>(
        "blendmode", [](O& o) -> auto& { return o.localParams.blendmode; },
        "0 alpha blending, 1 additive, 2 additive with alpha, further values as the renderer defines."),
    qV_PlainField<O>(
        "blur_radius", [](O& o) -> auto& { return o.blur_radius; },
        "Blurs the object's picture by this many pixels."),
    qV_PlainField<O>(
        "grayscale", [](O& o) -> auto& { return o.grayscale; }, "Draws the object without colour."),
    qV_PlainField<O>(
        "attachtype", [](O& o) -> auto& { return o.attachtype; },
        "What the object takes from its parent: 0 everything, 1 no rotation, 2 only the position, 3 the "
        "grandparent's transform."),
    qV_PlainField<O>(
        "anim_tag", [](O& o) -> auto& { return o.anim_tag; }, "A free text for scripts."),
    qV_PlainField<O>(
        "active", [](O& o) -> auto& { return o.active; },
        "Whether the object and its children run (animations, timers, particles)."),
    qV_PlainField<O>(
        "input", [](O& o) -> auto& { return o.input; },
        "Whether the object and its children take part in hit tests (hover and click handlers)."),
    qV_PlainField<O>(
        "visible", [](O& o) -> auto& { return o.visible; }, "Whether the object and its children are drawn."),
    qV_PlainField<O>(
        "drag", [](O& o) -> auto& { return o.drag; }, "Whether the player can drag the object."),
    qV_PlainField<O>(
        "realdrag", [](O& o) -> auto& { return o.realdrag; },
        "Dragging starts only once the pointer has moved."),
    qV_PlainField<O>(
        "inputrect_init", [](O& o) -> auto& { return o.inputRectSet; },
        "true: the input rectangle inputrect_* is given; false: it follows the drawn size."),
    qV_PlainField<O>(
        "inputrect_x", [](O& o) -> auto& { return o.inputRect.x; },
        "Left of the input rectangle in object units (with inputrect_init).")
        .When(InputRectGiven),
    qV_PlainField<O>(
        "inputrect_y", [](O& o) -> auto& { return o.inputRect.y; }, "Top of the input rectangle.")
        .When(InputRectGiven),
    qV_PlainField<O>(
        "inputrect_w", [](O& o) -> auto& { return o.inputRect.w; }, "Width of the input rectangle.")
        .When(InputRectGiven),
    // Without a given rectangle every setting takes the drawn one.
    qV_PlainField<O>(
        "inputrect_h", [](O& o) -> auto& { return o.inputRect.h; }, "Height of the input rectangle.")
        .When(InputRectGiven)
        .Then([](O& o) {
            // This step is attached to inputrect_h, the last side in the table. When no rectangle
            // is given, it overwrites inputRect with the drawn rectangle, so HitTest and
            // Intersects follow the picture's size rather than stale sides.
            if (!o.inputRectSet) o.inputRect = o.GetDrawRect();
        }),
    qV_PlainField<O>(
        "croprect_init", [](O& o) -> auto& { return o.cropRectSet; },
        "true: drawing is clipped to croprect_*."),
    qV_PlainField<O>(
        "croprect_x", [](O& o) -> auto& { return o.cropRect.x; },
        "Left of the clip rectangle in object units (with croprect_init).")
        .When(CropRectGiven),
    qV_PlainField<O>(
        "croprect_y", [](O& o) -> auto& { return o.cropRect.y; }, "Top of the clip rectangle.")
        .When(CropRectGiven),
    qV_PlainField<O>(
        "croprect_w", [](O& o) -> auto& { return o.cropRect.w; }, "Width of the clip rectangle.")
        .When(CropRectGiven),
    qV_PlainField<O>(
        "croprect_h", [](O& o) -> auto& { return o.cropRect.h; }, "Height of the clip rectangle.")
        .When(CropRectGiven),
    qV_PlainField<O>(
        "drawoff_x", [](O& o) -> auto& { return o.localParams.drawoff_x; },
        "Shifts the picture against the position (the picture is centred on the position by default)."),
    qV_PlainField<O>(
        "drawoff_y", [](O& o) -> auto& { return o.localParams.drawoff_y; },
        "Shifts the picture downward against the position."),
    qV_ReportedField<O>(
        "draw_width", [](const O& o) { return o.GetDrawRect().w; }, "The drawn width (read only).")
        .OnlyInFullListing(),
    qV_ReportedField<O>(
        "draw_height", [](const O& o) { return o.GetDrawRect().h; }, "The drawn height (read only).")
        .OnlyInFullListing(),
    qV_SetterField<O>(
        "user_data", [](const O& o) -> const qV_Data* { return o.userData.get(); },
        [](O& o, const qV_Data* v) { o.userData = v->Clone(); },
        "Any value the script wants to keep with the object (a copy is kept).")
        .OnlyInFullListing(),
    qV_PlainField<O>(
        "event_mdown", [](O& o) -> auto& { return o.eventHandlers[Event_MDown]; },
        "Called as handler({sender = name}) when a mouse button goes down over the object. Needs input on "
        "the object and on every ancestor (scr_root has input off in saver mode: use --dev)."),
    qV_PlainField<O>(
        "event_mup", [](O& o) -> auto& { return o.eventHandlers[Event_MUp]; },
        "Called when the mouse button is released over the object."),
    qV_PlainField<O>(
        "event_menter", [](O& o) -> auto& { return o.eventHandlers[Event_MEnter]; },
        "Called when the pointer enters the object (hover)."),
    qV_PlainField<O>(
        "event_mleave", [](O& o) -> auto& { return o.eventHandlers[Event_MLeave]; },
        "Called when the pointer leaves the object."),
    qV_PlainField<O>(
        "event_menter_drag", [](O& o) -> auto& { return o.eventHandlers[Event_MEnterDrag]; },
        "Called when a dragged object enters this one."),
    qV_PlainField<O>(
        "event_mleave_drag", [](O& o) -> auto& { return o.eventHandlers[Event_MLeaveDrag]; },
        "Called when a dragged object leaves this one."),
    qV_PlainField<O>(
        "event_dragdrop", [](O& o) -> auto& { return o.eventHandlers[Event_DragDrop]; },
        "Called when a dragged object is dropped on this one."),
    qV_PlainField<O>(
        "event_drag", [](O& o) -> auto& { return o.eventHandlers[Event_Drag]; },
        "Called every frame while the object is dragged."),
    qV_PlainField<O>(
        "event_startdrag", [](O& o) -> auto& { return o.eventHandlers[Event_StartDrag]; },
        "Called when dragging of the object starts."),
    qV_SetterField<O>(
        "res", [](const O& o) { return o.res; },
        [](O& o, const std::string& v) {
            // v is const, so the path is copied before it is rewritten.
            std::string path = v;
            // Backslash separators become forward slashes, so a path written as ui\button is
            // stored as ui/button.
            std::replace(path.begin(), path.end(), '\\', '/');
            // SetResName receives only the normalised path. The table places res last so that the
            // keys before it are already set when the resource is loaded.
            o.SetResName(path);
        },
        "The resource the object shows: a picture or atlas frame (spr), a font (text), an animation, "
        "particle, grid or video file; a path under assets without extension, read last."),
};

} // namespace

// Reads every key of t that the table knows, in the table's order.
void qV_Object::SetParams(const qV_DataTable& t) {
    qV_ReadFields<qV_Object>(kFields, t, *this);
    // Set even when t holds no transform key, because the table has no way to tell which keys
    // changed. The next mode-0 GetDrawParams builds the local matrix without storing it and clears
    // localDirty, and the frame after that stores it. A single SetParams therefore costs one
    // uncached build before the cache is used again.
    localDirty = true;
}

// With full set, the entries marked OnlyInFullListing (draw_width, draw_height, user_data) are
// written too. Without it they are left out, and the property check asks for the full listing.
void qV_Object::GetParams(qV_DataTable& t, bool full) {
    qV_WriteFields<qV_Object>(kFields, t, *this, full);
}

std::span<const qV_PropertyDoc> qV_Object::PropertyDocs() {
    // A function-local static, so the docs are built from kFields on the first call only, and C++
    // makes that first initialisation run once even when several threads call.
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs<qV_Object>(kFields);
    // The span points into the static vector, so it stays valid for the rest of the program.
    return docs;
}
