#include "engine/scene/qV_Object.h"

#include <algorithm>
#include <array>

namespace {

// Handler keys and the slot each fills, in reading order.
const std::array<std::pair<const char*, int>, Event_SlotCount> kHandlerKeys = {{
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

void ReadRect(const qV_DataTable& t, const char* prefix, qV_Rect& r) {
    const std::string p = prefix;
    t.ReadFloat(p + "_x", r.x);
    t.ReadFloat(p + "_y", r.y);
    t.ReadFloat(p + "_w", r.w);
    t.ReadFloat(p + "_h", r.h);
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
    void operator()(const char* key, float& v) const { t.ReadFloat(key, v); }
    void operator()(const char* key, int32_t& v) const { t.ReadInt(key, v); }
    void operator()(const char* key, bool& v) const { t.ReadBool(key, v); }
    void operator()(const char* key, std::string& v) const { t.ReadString(key, v); }
    void operator()(const char* key, qV_OrderKey& v) const {
        float f = v;
        if (t.ReadFloat(key, f)) v = f;
    }
};

struct TableWriter {
    qV_DataTable& t;
    void operator()(const char* key, float v) const { t.SetFloat(key, v); }
    void operator()(const char* key, int32_t v) const { t.SetInt(key, v); }
    void operator()(const char* key, bool v) const { t.SetBool(key, v); }
    void operator()(const char* key, const std::string& v) const { t.SetString(key, v); }
    void operator()(const char* key, const qV_OrderKey& v) const { t.SetFloat(key, v); }
};

} // namespace

void qV_Object::SetParams(const qV_DataTable& t) {
    std::string text;
    if (t.ReadString("name", text)) SetName(text);
    VisitPlainFields(*this, TableReader{t});
    t.ReadBool("inputrect_init", inputRectSet);
    if (inputRectSet)
        ReadRect(t, "inputrect", inputRect);
    else
        inputRect = GetDrawRect();
    t.ReadBool("croprect_init", cropRectSet);
    if (cropRectSet) ReadRect(t, "croprect", cropRect);
    t.ReadFloat("drawoff_x", localParams.drawoff_x);
    t.ReadFloat("drawoff_y", localParams.drawoff_y);
    for (const auto& [key, slot] : kHandlerKeys) {
        qV_DataScriptFunction fn;
        if (t.ReadScriptFunction(key, fn)) eventHandlers[slot] = fn.GetHandle();
    }
    if (const qV_Data* data = t.Get("user_data")) userData = data->Clone();
    if (t.ReadString("res", text)) {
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
        t.Set(key, std::make_unique<qV_DataScriptFunction>(eventHandlers[slot]));
    if (full) {
        if (userData) t.SetData("user_data", *userData);
        const qV_Rect rect = GetDrawRect();
        t.SetFloat("draw_width", rect.w);
        t.SetFloat("draw_height", rect.h);
    }
    t.SetString("res", res);
}
