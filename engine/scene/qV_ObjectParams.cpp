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

} // namespace

void qV_Object::SetParams(const qV_DataTable& t) {
    std::string text;
    if (t.ReadString("name", text)) SetName(text);
    t.ReadFloat("pos_x", pos_x);
    t.ReadFloat("pos_y", pos_y);
    t.ReadFloat("pos_z", pos_z);
    t.ReadFloat("ang", ang);
    t.ReadFloat("scale_x", scale_x);
    t.ReadFloat("scale_y", scale_y);
    t.ReadFloat("alp", localParams.alpha);
    t.ReadFloat("color_r", localParams.color_r);
    t.ReadFloat("color_g", localParams.color_g);
    t.ReadFloat("color_b", localParams.color_b);
    t.ReadInt("blendmode", localParams.blendmode);
    t.ReadFloat("blur_radius", blur_radius);
    t.ReadBool("grayscale", grayscale);
    t.ReadInt("attachtype", attachtype);
    t.ReadString("anim_tag", anim_tag);
    t.ReadBool("active", active);
    t.ReadBool("input", input);
    t.ReadBool("visible", visible);
    t.ReadBool("drag", drag);
    t.ReadBool("realdrag", realdrag);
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
    t.SetFloat("pos_x", pos_x);
    t.SetFloat("pos_y", pos_y);
    t.SetFloat("pos_z", pos_z);
    t.SetFloat("ang", ang);
    t.SetFloat("scale_x", scale_x);
    t.SetFloat("scale_y", scale_y);
    t.SetFloat("alp", localParams.alpha);
    t.SetFloat("color_r", localParams.color_r);
    t.SetFloat("color_g", localParams.color_g);
    t.SetFloat("color_b", localParams.color_b);
    t.SetInt("blendmode", localParams.blendmode);
    t.SetFloat("blur_radius", blur_radius);
    t.SetBool("grayscale", grayscale);
    t.SetInt("attachtype", attachtype);
    t.SetString("anim_tag", anim_tag);
    t.SetBool("active", active);
    t.SetBool("input", input);
    t.SetBool("visible", visible);
    t.SetBool("drag", drag);
    t.SetBool("realdrag", realdrag);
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
