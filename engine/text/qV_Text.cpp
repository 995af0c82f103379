/*
 * Implements the "text" scene object. kFields maps each script key to a member, and SetParams
 * reads all of them before rebuilding the texture once. LoadGraphics fetches the font from the
 * resource hub, and RebuildText, defined with the fitting code, turns the shown string into a
 * texture. Update advances the ticker offset when a single-line fit started one. DrawSelf aligns
 * the texture, snaps it to whole pixels when unscaled, and draws a second copy to close the gap of
 * a wrapping ticker.
 */
#include "engine/text/qV_Text.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_FieldTable.h"
#include "engine/text/qV_Font.h"

#include <cmath>

namespace {

// Every text key once, in the order authors read them; all are read before
// the text is built again, so the order does not matter for setting.
const qV_Field<qV_Text> kFields[] = {
    qV_PlainField<qV_Text>(
        "text", [](qV_Text& t) -> auto& { return t.text; },
        "A string id of the strings files, shown in the current language (the id itself when "
        "unknown); with disprawtext the text as written. Inline markup may change colour and size."),
    qV_PlainField<qV_Text>(
        "disprawtext", [](qV_Text& t) -> auto& { return t.disprawtext; },
        "true: text is shown as written, not looked up as a string id."),
    qV_PlainField<qV_Text>(
        "param0", [](qV_Text& t) -> auto& { return t.params[0]; },
        "Fills the placeholder %1% of the string."),
    qV_PlainField<qV_Text>(
        "param1", [](qV_Text& t) -> auto& { return t.params[1]; },
        "Fills the placeholder %2% of the string."),
    qV_PlainField<qV_Text>(
        "param2", [](qV_Text& t) -> auto& { return t.params[2]; },
        "Fills the placeholder %3% of the string."),
    qV_PlainField<qV_Text>(
        "param3", [](qV_Text& t) -> auto& { return t.params[3]; },
        "Fills the placeholder %4% of the string."),
    qV_PlainField<qV_Text>(
        "param4", [](qV_Text& t) -> auto& { return t.params[4]; },
        "Fills the placeholder %5% of the string."),
    qV_PlainField<qV_Text>(
        "param5", [](qV_Text& t) -> auto& { return t.params[5]; },
        "Fills the placeholder %6% of the string."),
    qV_PlainField<qV_Text>(
        "param6", [](qV_Text& t) -> auto& { return t.params[6]; },
        "Fills the placeholder %7% of the string."),
    qV_PlainField<qV_Text>(
        "param7", [](qV_Text& t) -> auto& { return t.params[7]; },
        "Fills the placeholder %8% of the string."),
    qV_PlainField<qV_Text>(
        "param8", [](qV_Text& t) -> auto& { return t.params[8]; },
        "Fills the placeholder %9% of the string."),
    qV_PlainField<qV_Text>(
        "maxwidth", [](qV_Text& t) -> auto& { return t.maxwidth; },
        "Width in scene units at which lines wrap (-1: no wrapping)."),
    qV_PlainField<qV_Text>(
        "maxheight", [](qV_Text& t) -> auto& { return t.maxheight; },
        "Height the text must fit in (-1: any)."),
    qV_PlainField<qV_Text>(
        "linespacing", [](qV_Text& t) -> auto& { return t.style.linespacing; }, "Line spacing factor."),
    qV_PlainField<qV_Text>(
        "fontsize", [](qV_Text& t) -> auto& { return t.style.fontsize; }, "Font size in scene units."),
    qV_PlainField<qV_Text>(
        "fonttype", [](qV_Text& t) -> auto& { return t.style.fonttype; }, "Which face of the font resource."),
    qV_PlainField<qV_Text>(
        "align", [](qV_Text& t) -> auto& { return t.style.align; },
        "Horizontal alignment: 0 left, 1 centre, 2 right."),
    qV_PlainField<qV_Text>(
        "align_v", [](qV_Text& t) -> auto& { return t.style.align_v; },
        "Vertical alignment: 0 top, 1 centre, 2 bottom."),
    qV_PlainField<qV_Text>(
        "fontcolor_r", [](qV_Text& t) -> auto& { return t.style.fontcolor_r; }, "Text colour, red 0..1."),
    qV_PlainField<qV_Text>(
        "fontcolor_g", [](qV_Text& t) -> auto& { return t.style.fontcolor_g; }, "Text colour, green."),
    qV_PlainField<qV_Text>(
        "fontcolor_b", [](qV_Text& t) -> auto& { return t.style.fontcolor_b; }, "Text colour, blue."),
    qV_PlainField<qV_Text>(
        "display_shadow", [](qV_Text& t) -> auto& { return t.style.display_shadow; },
        "Draws a shadow under the text."),
    qV_PlainField<qV_Text>(
        "shadow_pos_x", [](qV_Text& t) -> auto& { return t.style.shadow_pos_x; }, "Shadow offset right."),
    qV_PlainField<qV_Text>(
        "shadow_pos_y", [](qV_Text& t) -> auto& { return t.style.shadow_pos_y; }, "Shadow offset down."),
    qV_PlainField<qV_Text>(
        "shadow_color_r", [](qV_Text& t) -> auto& { return t.style.shadow_color_r; }, "Shadow colour, red."),
    qV_PlainField<qV_Text>(
        "shadow_color_g", [](qV_Text& t) -> auto& { return t.style.shadow_color_g; },
        "Shadow colour, green."),
    qV_PlainField<qV_Text>(
        "shadow_color_b", [](qV_Text& t) -> auto& { return t.style.shadow_color_b; }, "Shadow colour, blue."),
    qV_PlainField<qV_Text>(
        "shadow_aplha", [](qV_Text& t) -> auto& { return t.style.shadow_alpha; },
        "Shadow opacity (spelled so)."),
    qV_PlainField<qV_Text>(
        "display_outline", [](qV_Text& t) -> auto& { return t.style.display_outline; },
        "Draws an outline around the letters."),
    qV_PlainField<qV_Text>(
        "outline_color_r", [](qV_Text& t) -> auto& { return t.style.outline_color_r; },
        "Outline colour, red."),
    qV_PlainField<qV_Text>(
        "outline_color_g", [](qV_Text& t) -> auto& { return t.style.outline_color_g; },
        "Outline colour, green."),
    qV_PlainField<qV_Text>(
        "outline_color_b", [](qV_Text& t) -> auto& { return t.style.outline_color_b; },
        "Outline colour, blue."),
    qV_PlainField<qV_Text>(
        "outline_size", [](qV_Text& t) -> auto& { return t.style.outline_size; }, "Outline width in pixels."),
    qV_PlainField<qV_Text>(
        "outline_alpha", [](qV_Text& t) -> auto& { return t.style.outline_alpha; }, "Outline opacity."),
    qV_PlainField<qV_Text>(
        "shorttext_type", [](qV_Text& t) -> auto& { return t.shorttext_type; },
        "How text too large for maxwidth/maxheight is fitted: 0 as it is, other values "
        "shrink the font or scale."),
    qV_PlainField<qV_Text>(
        "min_fontsize", [](qV_Text& t) -> auto& { return t.min_fontsize; },
        "Smallest font size fitting may choose."),
    qV_PlainField<qV_Text>(
        "max_fontsize", [](qV_Text& t) -> auto& { return t.max_fontsize; },
        "Largest font size fitting may choose."),
    qV_PlainField<qV_Text>(
        "min_scale_x", [](qV_Text& t) -> auto& { return t.min_scale_x; },
        "Smallest horizontal scale fitting may choose."),
    qV_PlainField<qV_Text>(
        "min_scale_y", [](qV_Text& t) -> auto& { return t.min_scale_y; },
        "Smallest vertical scale fitting may choose."),
    qV_PlainField<qV_Text>(
        "do_not_crop", [](qV_Text& t) -> auto& { return t.do_not_crop; },
        "true: text beyond maxheight is still drawn."),
    qV_PlainField<qV_Text>(
        "pixel_delay", [](qV_Text& t) -> auto& { return t.pixel_delay; },
        "Seconds per pixel for a typewriter reveal (0: all at once)."),
    qV_PlainField<qV_Text>(
        "break_words", [](qV_Text& t) -> auto& { return t.style.break_words; },
        "Lines may break inside words."),
    qV_PlainField<qV_Text>(
        "ulist", [](qV_Text& t) -> auto& { return t.ulist; }, "Lines are drawn as a bulleted list."),
};

} // namespace

qV_Text::qV_Text() = default;
qV_Text::~qV_Text() = default;

void qV_Text::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    // Rebuilds only when the field reader returns true, and only after every key has been read, so
    // many changed keys cost one rebuild.
    if (qV_ReadFields<qV_Text>(kFields, table, *this)) RebuildText();
}

void qV_Text::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    qV_WriteFields<qV_Text>(kFields, table, *this);
}

qV_Rect qV_Text::GetDrawRect() const {
    // Without a texture the draw rect is empty, which also makes Update's ticker width zero.
    return texture ? texture->GetFrameRect(0) : qV_Rect{};
}

void qV_Text::OnDeviceRestored(bool recursive) {
    qV_Object::OnDeviceRestored(recursive);
    // A restored device gets a fresh texture; RebuildText does nothing while no font is loaded.
    RebuildText();
}

void qV_Text::ResetDefaults() {
    qV_Object::ResetDefaults();
    // These match the member initializers in the header, so a reset object is laid out like a
    // newly constructed one.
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
    // The large starting offset keeps DrawSelf's second ticker copy hidden, because it is never
    // below scrollLimit minus the draw width until StartTicker replaces it.
    scrollOffset = 2147483648.0f;
}

void qV_Text::LoadGraphics() {
    // The flag is set before the lookup, so a failed lookup is not retried until UnloadGraphics
    // clears it.
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    qV_ResHub* hub = qV_Engine().resHub;
    // With no hub, or a resource that is not a qV_Font, the font stays null and no texture is
    // built.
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
    // Equal text and parameters skip the rebuild, so setting the same strings every frame costs
    // only the comparison.
    if (newText == text && newParams == params) return;
    text = newText;
    params = newParams;
    RebuildText();
}

void qV_Text::SetFontSize(int size) {
    // Unlike the inline setters in the header, these three rebuild at once because size and box
    // change the layout.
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
        // Moves left one unit per step until the offset reaches -scrollLimit, then wraps right.
        // For example, with draw width 200, texture width 400 and limit 300, the offset jumps to
        // 50 + 400 - 300 = 150.
        if (scrollOffset > -scrollLimit)
            scrollOffset -= 1;
        else
            scrollOffset = width / 4 + texture->GetWidth() - scrollLimit;
    }
    // The ticker moves by shifting this object's own draw offset rather than the texture.
    localParams.drawoff_x = scrollOffset;
}

void qV_Text::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    if (!texture) return;
    qV_DrawParams p = params;
    const float w = texture->GetWidth(), h = texture->GetHeight();
    // The position is the texture's centre, as the pixel snap below assumes. Top alignment
    // therefore moves the text down by half its height so its top edge sits at the position; left
    // alignment does the same horizontally.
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
    // This test passes only for an unrotated, unscaled matrix. The translation is nudged so the
    // left and top edges land on whole pixels: a left edge at 10.4 shifts by -0.4.
    if (m.m[0][0] == 1 && m.m[1][1] == 1 && m.m[0][1] == 0 && m.m[1][0] == 0) {
        const float left = m.m[3][0] + p.drawoff_x - w / 2, top = m.m[3][1] + p.drawoff_y - h / 2;
        m.m[3][0] += std::round(left) - left;
        m.m[3][1] += std::round(top) - top;
    }
    render.DrawTexture(texture, p);
    const float drawWidth = GetDrawRect().w;
    // Once the first copy has scrolled far enough left, a second copy follows it, a quarter of the
    // draw width behind its right end, so the ticker loops without an empty stretch.
    if (shorttext_type == 3 && scrollOffset < scrollLimit - drawWidth) {
        p.drawoff_x += w + drawWidth / 4;
        render.DrawTexture(texture, p);
    }
}

std::span<const qV_PropertyDoc> qV_Text::PropertyDocs() {
    // Built once, on the first call, from the same field table that reads and writes the keys.
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs<qV_Text>(kFields);
    return docs;
}
