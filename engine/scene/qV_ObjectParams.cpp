#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

constexpr uint64_t KeyBit(std::string_view key) {
    uint32_t h = 2166136261u; // FNV-1a
    for (const char c : key)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return uint64_t{1} << ((h ^ (h >> 16)) & 63);
}

// A property key with its filter bit, worked out by the compiler.
struct Key {
    consteval Key(const char* literal) : text(literal), bit(KeyBit(literal)) {}
    std::string Text() const { return std::string(text); }
    std::string_view text;
    uint64_t bit;
};

// Which keys a table may hold, as bits of one word. SetParams asks for some
// forty keys; a table usually holds a few (an animated property holds one,
// every frame), and a key whose bit is clear is surely absent, so its lookup
// (a string built and compared down the tree) is skipped. A set bit may be
// another key's: then the lookup runs as before.
class KeyFilter {
  public:
    explicit KeyFilter(const qV_DataTable& t) {
        for (const auto& entry : t)
            bits |= KeyBit(entry.first);
    }
    bool MayHave(const Key& key) const { return (bits & key.bit) != 0; }
    bool MayHave(std::string_view key) const { return (bits & KeyBit(key)) != 0; }

  private:
    uint64_t bits = 0;
};

// Handler keys and the slot each fills, in reading order.
struct HandlerKey {
    Key key;
    int slot;
};
constexpr std::array<HandlerKey, Event_SlotCount> kHandlerKeys = {{
    {"event_mdown", Event_MDown},
    {"event_mup", Event_MUp},
    {"event_menter", Event_MEnter},
    {"event_mleave", Event_MLeave},
    {"event_menter_drag", Event_MEnterDrag},
    {"event_mleave_drag", Event_MLeaveDrag},
    {"event_dragdrop", Event_DragDrop},
    {"event_drag", Event_Drag},
    {"event_startdrag", Event_StartDrag},
}};

void ReadRect(const qV_DataTable& t, const KeyFilter& filter, const char* prefix, qV_Rect& r) {
    const std::string p = prefix;
    const std::pair<const char*, float*> fields[] = {{"_x", &r.x}, {"_y", &r.y}, {"_w", &r.w}, {"_h", &r.h}};
    for (const auto& [suffix, field] : fields) {
        const std::string key = p + suffix;
        if (filter.MayHave(key)) t.ReadFloat(key, *field);
    }
}

void WriteRect(qV_DataTable& t, const char* prefix, const qV_Rect& r) {
    const std::string p = prefix;
    t.SetFloat(p + "_x", r.x);
    t.SetFloat(p + "_y", r.y);
    t.SetFloat(p + "_w", r.w);
    t.SetFloat(p + "_h", r.h);
}

// The keys between "name" and the rectangles, in table order; one list for
// both directions keeps reading and writing in step.
template <class Visitor> void VisitPlainFields(qV_Object& o, Visitor&& v) {
    v("pos_x", o.pos_x);
    v("pos_y", o.pos_y);
    v("pos_z", o.pos_z);
    v("ang", o.ang);
    v("scale_x", o.scale_x);
    v("scale_y", o.scale_y);
    v("alp", o.localParams.alpha);
    v("color_r", o.localParams.color_r);
    v("color_g", o.localParams.color_g);
    v("color_b", o.localParams.color_b);
    v("blendmode", o.localParams.blendmode);
    v("blur_radius", o.blur_radius);
    v("grayscale", o.grayscale);
    v("attachtype", o.attachtype);
    v("anim_tag", o.anim_tag);
    v("active", o.active);
    v("input", o.input);
    v("visible", o.visible);
    v("drag", o.drag);
    v("realdrag", o.realdrag);
}

struct TableReader {
    const qV_DataTable& t;
    const KeyFilter& filter;
    void operator()(const Key& key, float& v) const {
        if (filter.MayHave(key)) t.ReadFloat(key.Text(), v);
    }
    void operator()(const Key& key, int32_t& v) const {
        if (filter.MayHave(key)) t.ReadInt(key.Text(), v);
    }
    void operator()(const Key& key, bool& v) const {
        if (filter.MayHave(key)) t.ReadBool(key.Text(), v);
    }
    void operator()(const Key& key, std::string& v) const {
        if (filter.MayHave(key)) t.ReadString(key.Text(), v);
    }
    void operator()(const Key& key, qV_OrderKey& v) const {
        float f = v;
        if (filter.MayHave(key) && t.ReadFloat(key.Text(), f)) v = f;
    }
};

struct TableWriter {
    qV_DataTable& t;
    void operator()(const Key& key, float v) const { t.SetFloat(key.Text(), v); }
    void operator()(const Key& key, int32_t v) const { t.SetInt(key.Text(), v); }
    void operator()(const Key& key, bool v) const { t.SetBool(key.Text(), v); }
    void operator()(const Key& key, const std::string& v) const { t.SetString(key.Text(), v); }
    void operator()(const Key& key, const qV_OrderKey& v) const { t.SetFloat(key.Text(), v); }
};

} // namespace

void qV_Object::SetParams(const qV_DataTable& t) {
    const KeyFilter filter(t);
    const TableReader read{t, filter};
    std::string text;
    if (filter.MayHave(Key("name")) && t.ReadString("name", text)) SetName(text);
    VisitPlainFields(*this, read);
    read("inputrect_init", inputRectSet);
    if (inputRectSet)
        ReadRect(t, filter, "inputrect", inputRect);
    else
        inputRect = GetDrawRect();
    read("croprect_init", cropRectSet);
    if (cropRectSet) ReadRect(t, filter, "croprect", cropRect);
    read("drawoff_x", localParams.drawoff_x);
    read("drawoff_y", localParams.drawoff_y);
    for (const auto& [key, slot] : kHandlerKeys) {
        qV_DataScriptFunction fn;
        if (filter.MayHave(key) && t.ReadScriptFunction(key.Text(), fn)) eventHandlers[slot] = fn.GetHandle();
    }
    if (const qV_Data* data = filter.MayHave(Key("user_data")) ? t.Get("user_data") : nullptr)
        userData = data->Clone();
    if (filter.MayHave(Key("res")) && t.ReadString("res", text)) {
        std::replace(text.begin(), text.end(), '\\', '/');
        SetResName(text);
    }
    localDirty = true;
}

void qV_Object::GetParams(qV_DataTable& t, bool full) {
    t.SetString("name", name);
    VisitPlainFields(*this, TableWriter{t});
    t.SetBool("inputrect_init", inputRectSet);
    if (inputRectSet) WriteRect(t, "inputrect", inputRect);
    t.SetBool("croprect_init", cropRectSet);
    if (cropRectSet) WriteRect(t, "croprect", cropRect);
    t.SetFloat("drawoff_x", localParams.drawoff_x);
    t.SetFloat("drawoff_y", localParams.drawoff_y);
    for (const auto& [key, slot] : kHandlerKeys)
        t.Set(key.Text(), std::make_unique<qV_DataScriptFunction>(eventHandlers[slot]));
    if (full) {
        if (userData) t.SetData("user_data", *userData);
        const qV_Rect rect = GetDrawRect();
        t.SetFloat("draw_width", rect.w);
        t.SetFloat("draw_height", rect.h);
    }
    t.SetString("res", res);
}

std::span<const qV_PropertyDoc> qV_Object::PropertyDocs() {
    static const qV_PropertyDoc kDocs[] = {
        {"name", "The object's name: how scripts and handlers find it. A later object of the same name takes "
                 "the name over."},
        {"res", "The resource the object shows: a picture or atlas frame (spr), a font (text), an animation, "
                "particle, grid or video file; a path under assets without extension, read last."},
        {"pos_x", "Position in the parent's units; the visible root spans the 1024x768 design area."},
        {"pos_y", "Position downward in the parent's units."},
        {"pos_z", "Drawing order among siblings: higher is drawn later (on top)."},
        {"ang", "Rotation in radians, clockwise."},
        {"scale_x", "Horizontal scale."},
        {"scale_y", "Vertical scale."},
        {"alp", "Opacity 0..1, multiplied down the tree."},
        {"color_r", "Red multiplier 0..1, multiplied down the tree."},
        {"color_g", "Green multiplier 0..1."},
        {"color_b", "Blue multiplier 0..1."},
        {"blendmode",
         "0 alpha blending, 1 additive, 2 additive with alpha, further values as the renderer defines."},
        {"blur_radius", "Blurs the object's picture by this many pixels."},
        {"grayscale", "Draws the object without colour."},
        {"attachtype", "What the object takes from its parent: 0 everything, 1 no rotation, 2 only the "
                       "position, 3 the grandparent's transform."},
        {"anim_tag", "A free text for scripts."},
        {"active", "Whether the object and its children run (animations, timers, particles)."},
        {"input", "Whether the object and its children take part in hit tests (hover and click handlers)."},
        {"visible", "Whether the object and its children are drawn."},
        {"drag", "Whether the player can drag the object."},
        {"realdrag", "Dragging starts only once the pointer has moved."},
        {"inputrect_init",
         "true: the input rectangle inputrect_* is given; false: it follows the drawn size."},
        {"inputrect_x", "Left of the input rectangle in object units (with inputrect_init).", "number"},
        {"inputrect_y", "Top of the input rectangle.", "number"},
        {"inputrect_w", "Width of the input rectangle.", "number"},
        {"inputrect_h", "Height of the input rectangle.", "number"},
        {"croprect_init", "true: drawing is clipped to croprect_*."},
        {"croprect_x", "Left of the clip rectangle in object units (with croprect_init).", "number"},
        {"croprect_y", "Top of the clip rectangle.", "number"},
        {"croprect_w", "Width of the clip rectangle.", "number"},
        {"croprect_h", "Height of the clip rectangle.", "number"},
        {"drawoff_x",
         "Shifts the picture against the position (the picture is centred on the position by default)."},
        {"drawoff_y", "Shifts the picture downward against the position."},
        {"draw_width", "The drawn width (read only)."},
        {"draw_height", "The drawn height (read only)."},
        {"user_data", "Any value the script wants to keep with the object (a copy is kept).", "any"},
        {"event_mdown",
         "Called as handler({sender = name}) when a mouse button goes down over the object. Needs input on "
         "the object and on every ancestor (scr_root has input off in saver mode: use --dev)."},
        {"event_mup", "Called when the mouse button is released over the object."},
        {"event_menter", "Called when the pointer enters the object (hover)."},
        {"event_mleave", "Called when the pointer leaves the object."},
        {"event_menter_drag", "Called when a dragged object enters this one."},
        {"event_mleave_drag", "Called when a dragged object leaves this one."},
        {"event_dragdrop", "Called when a dragged object is dropped on this one."},
        {"event_drag", "Called every frame while the object is dragged."},
        {"event_startdrag", "Called when dragging of the object starts."},
    };
    return kDocs;
}
