#include "engine/text/qV_Text.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/text/qV_Font.h"

#include <cmath>
#include <string_view>

namespace {

// One property key and where it lives in a text.
struct TextField {
    enum Kind { Int, Float, Bool, String } kind;
    const char* key;
    void* (*at)(qV_Text&);
};

#define QV_FIELD(kind, key, expr)                                                                            \
    {                                                                                                        \
        TextField::kind, key, [](qV_Text& t) -> void* { return &(expr); }                                    \
    }

// Every text key once; SetParams and GetParams list them in their own orders.
const TextField kFields[] = {
    QV_FIELD(Bool, "disprawtext", t.disprawtext),
    QV_FIELD(Int, "maxwidth", t.maxwidth),
    QV_FIELD(Int, "maxheight", t.maxheight),
    QV_FIELD(String, "text", t.text),
    QV_FIELD(String, "param0", t.params[0]),
    QV_FIELD(String, "param1", t.params[1]),
    QV_FIELD(String, "param2", t.params[2]),
    QV_FIELD(String, "param3", t.params[3]),
    QV_FIELD(String, "param4", t.params[4]),
    QV_FIELD(String, "param5", t.params[5]),
    QV_FIELD(String, "param6", t.params[6]),
    QV_FIELD(String, "param7", t.params[7]),
    QV_FIELD(String, "param8", t.params[8]),
    QV_FIELD(Int, "align", t.style.align),
    QV_FIELD(Int, "align_v", t.style.align_v),
    QV_FIELD(Int, "fontsize", t.style.fontsize),
    QV_FIELD(Int, "fonttype", t.style.fonttype),
    QV_FIELD(Float, "linespacing", t.style.linespacing),
    QV_FIELD(Float, "fontcolor_r", t.style.fontcolor_r),
    QV_FIELD(Float, "fontcolor_g", t.style.fontcolor_g),
    QV_FIELD(Float, "fontcolor_b", t.style.fontcolor_b),
    QV_FIELD(Bool, "display_shadow", t.style.display_shadow),
    QV_FIELD(Float, "shadow_pos_x", t.style.shadow_pos_x),
    QV_FIELD(Float, "shadow_pos_y", t.style.shadow_pos_y),
    QV_FIELD(Float, "shadow_color_r", t.style.shadow_color_r),
    QV_FIELD(Float, "shadow_color_g", t.style.shadow_color_g),
    QV_FIELD(Float, "shadow_color_b", t.style.shadow_color_b),
    QV_FIELD(Float, "shadow_aplha", t.style.shadow_alpha),
    QV_FIELD(Bool, "display_outline", t.style.display_outline),
    QV_FIELD(Float, "outline_color_r", t.style.outline_color_r),
    QV_FIELD(Float, "outline_color_g", t.style.outline_color_g),
    QV_FIELD(Float, "outline_color_b", t.style.outline_color_b),
    QV_FIELD(Int, "outline_size", t.style.outline_size),
    QV_FIELD(Float, "outline_alpha", t.style.outline_alpha),
    QV_FIELD(Int, "shorttext_type", t.shorttext_type),
    QV_FIELD(Int, "min_fontsize", t.min_fontsize),
    QV_FIELD(Int, "max_fontsize", t.max_fontsize),
    QV_FIELD(Float, "min_scale_x", t.min_scale_x),
    QV_FIELD(Float, "min_scale_y", t.min_scale_y),
    QV_FIELD(Bool, "do_not_crop", t.do_not_crop),
    QV_FIELD(Float, "pixel_delay", t.pixel_delay),
    QV_FIELD(Bool, "break_words", t.style.break_words),
    QV_FIELD(Bool, "ulist", t.ulist),
};
#undef QV_FIELD

const TextField* FindField(std::string_view key) {
    for (const TextField& f : kFields)
        if (key == f.key) return &f;
    return nullptr;
}

// GetParams order: content first, then layout, style and fitting.
constexpr const char* kGetOrder[] = {"text",
                                     "param0",
                                     "param1",
                                     "param2",
                                     "param3",
                                     "param4",
                                     "param5",
                                     "param6",
                                     "param7",
                                     "param8",
                                     "disprawtext",
                                     "maxwidth",
                                     "maxheight",
                                     "linespacing",
                                     "fontsize",
                                     "fonttype",
                                     "align",
                                     "align_v",
                                     "fontcolor_r",
                                     "fontcolor_g",
                                     "fontcolor_b",
                                     "display_shadow",
                                     "shadow_pos_x",
                                     "shadow_pos_y",
                                     "shadow_color_r",
                                     "shadow_color_g",
                                     "shadow_color_b",
                                     "shadow_aplha",
                                     "display_outline",
                                     "outline_color_r",
                                     "outline_color_g",
                                     "outline_color_b",
                                     "outline_size",
                                     "outline_alpha",
                                     "shorttext_type",
                                     "min_fontsize",
                                     "do_not_crop",
                                     "max_fontsize",
                                     "min_scale_x",
                                     "min_scale_y",
                                     "pixel_delay",
                                     "break_words",
                                     "ulist"};

} // namespace

qV_Text::qV_Text() = default;
qV_Text::~qV_Text() = default;

void qV_Text::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    bool any = false;
    for (const TextField& f : kFields) {
        if (!table.Has(f.key)) continue;
        void* at = f.at(*this);
        switch (f.kind) {
        case TextField::Int:
            any |= table.ReadInt(f.key, *static_cast<int32_t*>(at));
            break;
        case TextField::Float:
            any |= table.ReadFloat(f.key, *static_cast<float*>(at));
            break;
        case TextField::Bool:
            any |= table.ReadBool(f.key, *static_cast<bool*>(at));
            break;
        case TextField::String:
            any |= table.ReadString(f.key, *static_cast<std::string*>(at));
            break;
        }
    }
    if (any) RebuildText();
}

void qV_Text::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    for (const char* key : kGetOrder) {
        const TextField* f = FindField(key);
        void* at = f->at(*this);
        switch (f->kind) {
        case TextField::Int:
            table.SetInt(key, *static_cast<int32_t*>(at));
            break;
        case TextField::Float:
            table.SetFloat(key, *static_cast<float*>(at));
            break;
        case TextField::Bool:
            table.SetBool(key, *static_cast<bool*>(at));
            break;
        case TextField::String:
            table.SetString(key, *static_cast<std::string*>(at));
            break;
        }
    }
}

qV_Rect qV_Text::GetDrawRect() const {
    return texture ? texture->GetFrameRect(0) : qV_Rect{};
}

void qV_Text::OnDeviceRestored(bool recursive) {
    qV_Object::OnDeviceRestored(recursive);
    RebuildText();
}

void qV_Text::ResetDefaults() {
    qV_Object::ResetDefaults();
    maxwidth = maxheight = -1;
    disprawtext = do_not_crop = false;
    shorttext_type = 0;
    min_fontsize = 16;
    max_fontsize = 20;
    min_scale_x = min_scale_y = 0.8f;
    ulist = false;
    style = qV_TextStyle{};
    text.clear();
    for (std::string& p : params)
        p.clear();
    pixel_delay = 0.05f;
    scrolling = true;
    scrollLimit = scrollTimer = 0;
    scrollOffset = 2147483648.0f;
}

void qV_Text::LoadGraphics() {
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    qV_ResHub* hub = qV_Engine().resHub;
    font = hub ? std::dynamic_pointer_cast<qV_Font>(hub->GetFont(res)) : nullptr;
    if (font) RebuildText();
}

void qV_Text::UnloadGraphics() {
    font.reset();
    texture.reset();
    graphicsLoaded = false;
}

void qV_Text::SetTextAndParams(const std::string& newText,
                               const std::array<std::string, kParams>& newParams) {
    if (newText == text && newParams == params) return;
    text = newText;
    params = newParams;
    RebuildText();
}

void qV_Text::SetFontSize(int size) {
    style.fontsize = size;
    RebuildText();
}

void qV_Text::SetMaxWidth(int width) {
    maxwidth = width;
    RebuildText();
}

void qV_Text::SetMaxHeight(int height) {
    maxheight = height;
    RebuildText();
}

void qV_Text::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    // Only a ticker its fit started moves: the initial scroll state would
    // otherwise send a text that never needed one far off to the right.
    if (shorttext_type != 3 || !scrolling || scrollLimit <= 0 || !texture) return;
    const float width = GetDrawRect().w;
    // The ticker runs on the unclamped frame time.
    scrollTimer += frameTime.rawDt;
    // The remainder carries over, so the speed is one unit per pixel_delay
    // whatever the frame rate; a long frame takes several steps.
    for (int steps = 0; scrollTimer >= pixel_delay && steps < 10000; ++steps) {
        scrollTimer = pixel_delay > 0 ? scrollTimer - pixel_delay : 0;
        if (scrollOffset > -scrollLimit)
            scrollOffset -= 1;
        else
            scrollOffset = width / 4 + texture->GetWidth() - scrollLimit;
    }
    localParams.drawoff_x = scrollOffset;
}

void qV_Text::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    if (!texture) return;
    qV_DrawParams p = params;
    const float w = texture->GetWidth(), h = texture->GetHeight();
    if (style.align_v == 0)
        p.drawoff_y += h / 2;
    else if (style.align_v == 2)
        p.drawoff_y -= h / 2;
    if (style.align == 0)
        p.drawoff_x += w / 2;
    else if (style.align == 2)
        p.drawoff_x -= w / 2;
    // Sharp text: at scale 1 without rotation the texture's corner lands on
    // a whole pixel, so every glyph pixel maps to one screen pixel.
    qV_Matrix& m = p.matrix;
    if (m.m[0][0] == 1 && m.m[1][1] == 1 && m.m[0][1] == 0 && m.m[1][0] == 0) {
        const float left = m.m[3][0] + p.drawoff_x - w / 2, top = m.m[3][1] + p.drawoff_y - h / 2;
        m.m[3][0] += std::round(left) - left;
        m.m[3][1] += std::round(top) - top;
    }
    render.DrawTexture(texture, p);
    const float drawWidth = GetDrawRect().w;
    if (shorttext_type == 3 && scrollOffset < scrollLimit - drawWidth) {
        p.drawoff_x += w + drawWidth / 4;
        render.DrawTexture(texture, p);
    }
}

std::span<const qV_PropertyDoc> qV_Text::PropertyDocs() {
    static const qV_PropertyDoc kDocs[] = {
        {"text", "A string id of the strings files, shown in the current language (the id itself when "
                 "unknown); with disprawtext the text as written. Inline markup may change colour and size."},
        {"disprawtext", "true: text is shown as written, not looked up as a string id."},
        {"param0", "Fills the placeholder %1% of the string."},
        {"param1", "Fills the placeholder %2% of the string."},
        {"param2", "Fills the placeholder %3% of the string."},
        {"param3", "Fills the placeholder %4% of the string."},
        {"param4", "Fills the placeholder %5% of the string."},
        {"param5", "Fills the placeholder %6% of the string."},
        {"param6", "Fills the placeholder %7% of the string."},
        {"param7", "Fills the placeholder %8% of the string."},
        {"param8", "Fills the placeholder %9% of the string."},
        {"maxwidth", "Width in scene units at which lines wrap (-1: no wrapping)."},
        {"maxheight", "Height the text must fit in (-1: any)."},
        {"linespacing", "Line spacing factor."},
        {"fontsize", "Font size in scene units."},
        {"fonttype", "Which face of the font resource."},
        {"align", "Horizontal alignment: 0 left, 1 centre, 2 right."},
        {"align_v", "Vertical alignment: 0 top, 1 centre, 2 bottom."},
        {"fontcolor_r", "Text colour, red 0..1."},
        {"fontcolor_g", "Text colour, green."},
        {"fontcolor_b", "Text colour, blue."},
        {"display_shadow", "Draws a shadow under the text."},
        {"shadow_pos_x", "Shadow offset right."},
        {"shadow_pos_y", "Shadow offset down."},
        {"shadow_color_r", "Shadow colour, red."},
        {"shadow_color_g", "Shadow colour, green."},
        {"shadow_color_b", "Shadow colour, blue."},
        {"shadow_aplha", "Shadow opacity (spelled so)."},
        {"display_outline", "Draws an outline around the letters."},
        {"outline_color_r", "Outline colour, red."},
        {"outline_color_g", "Outline colour, green."},
        {"outline_color_b", "Outline colour, blue."},
        {"outline_size", "Outline width in pixels."},
        {"outline_alpha", "Outline opacity."},
        {"shorttext_type", "How text too large for maxwidth/maxheight is fitted: 0 as it is, other values "
                           "shrink the font or scale."},
        {"min_fontsize", "Smallest font size fitting may choose."},
        {"max_fontsize", "Largest font size fitting may choose."},
        {"min_scale_x", "Smallest horizontal scale fitting may choose."},
        {"min_scale_y", "Smallest vertical scale fitting may choose."},
        {"do_not_crop", "true: text beyond maxheight is still drawn."},
        {"pixel_delay", "Seconds per pixel for a typewriter reveal (0: all at once)."},
        {"break_words", "Lines may break inside words."},
        {"ulist", "Lines are drawn as a bulleted list."},
    };
    return kDocs;
}
