#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/math/qV_Clamp.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/text/qV_FontFaces.h"
#include "engine/text/qV_FontLibrary.h"
#include "engine/text/qV_TextStyle.h"

#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

struct Colour {
    float r, g, b, a; // straight, 0..1
};

// Whole pixels, rounded half away from zero. Offsets that styles give stay
// far enough inside the int range that adding glyph positions to them
// cannot overflow; NaN reads as 0.
int WholePixels(double v) {
    constexpr double kFar = 1 << 24;
    return qV_TruncateToInt<int>(std::round(std::clamp(v, -kFar, kFar)));
}

class Canvas {
  public:
    explicit Canvas(qV_TextImage& image) : image_(image) {}

    // Porter-Duff over on straight alpha.
    void Blend(int x, int y, const Colour& c) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || c.a <= 0) return;
        uint8_t* p = &image_.pixels[(static_cast<size_t>(y) * image_.width + x) * 4];
        const float da = p[3] / 255.0f;
        const float oa = c.a + da * (1 - c.a);
        if (oa <= 0) return;
        const float keep = da * (1 - c.a);
        const float src[3] = {c.b, c.g, c.r};
        for (int k = 0; k < 3; ++k) {
            const float v = (src[k] * c.a + (p[k] / 255.0f) * keep) / oa;
            p[k] = static_cast<uint8_t>(std::lround(qV_Clamp01(v) * 255));
        }
        p[3] = static_cast<uint8_t>(std::lround(qV_Clamp01(oa) * 255));
    }

    // An 8-bit coverage mask with its top-left corner at (left, top).
    void Coverage(const std::vector<uint8_t>& mask, int width, int rows, int left, int top, Colour c) {
        const float alpha = c.a;
        for (int row = 0; row < rows; ++row) {
            const uint8_t* line = mask.data() + static_cast<size_t>(row) * width;
            for (int col = 0; col < width; ++col) {
                if (!line[col]) continue;
                c.a = alpha * (line[col] / 255.0f);
                Blend(left + col, top + row, c);
            }
        }
    }

    void Picture(const SImageFile& picture, int left, int top) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* s = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
                Blend(left + x, top + y, {s[2] / 255.0f, s[1] / 255.0f, s[0] / 255.0f, s[3] / 255.0f});
            }
    }

  private:
    qV_TextImage& image_;
};

// A glyph's coverage, rendered once per text however often it appears and
// in however many passes.
struct GlyphMask {
    bool ready = false;
    std::vector<uint8_t> pixels;
    int width = 0, rows = 0, left = 0, top = 0;

    void CopyFrom(const FT_Bitmap& bitmap, int bitmapLeft, int bitmapTop) {
        ready = true;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
        width = static_cast<int>(bitmap.width);
        rows = static_cast<int>(bitmap.rows);
        left = bitmapLeft;
        top = bitmapTop;
        pixels.resize(static_cast<size_t>(width) * rows);
        for (int r = 0; r < rows; ++r) {
            const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
            std::copy(line, line + width, pixels.begin() + static_cast<std::ptrdiff_t>(r) * width);
        }
    }
};

struct GlyphMasks {
    GlyphMask fill, stroke;
};

int EvenUp(int v) {
    return v + (v & 1);
}

} // namespace

static bool TextureSize(const qV_TextLines& lines, const qV_TextStyle& style, int& width, int& height) {
    const int size = qV_TextPixelSize(style.fontsize);
    const double spacing = static_cast<double>(size) * style.linespacing;
    const double rawHeight = size * 1.5 + (lines.count > 1 ? spacing * (lines.count - 1) : 0.0);
    const long long rawWidth = static_cast<long long>(lines.maxWidth) + size / 2;
    // Cut to a sane maximum: pixels beyond it are skipped.
    width = std::max(2, EvenUp(static_cast<int>(std::clamp<long long>(rawWidth, 0, qV_Font::kMaxTextSide))));
    height =
        std::max(2, EvenUp(qV_TruncateToInt<int>(std::clamp(rawHeight, 0.0, double(qV_Font::kMaxTextSide)))));
    return rawWidth <= qV_Font::kMaxTextSide && rawHeight <= qV_Font::kMaxTextSide;
}

bool qV_Font::Measure(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist,
                      bool japanese, int& width, int& height, int& lineCount) {
    std::vector<qV_TextChar> chars;
    qV_TextLines lines;
    if (!LayoutChars(text, maxwidth, style, ulist, japanese, chars, lines)) return false;
    TextureSize(lines, style, width, height);
    lineCount = lines.count;
    return true;
}

bool qV_Font::RenderImage(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist,
                          bool japanese, qV_TextImage& out) {
    std::vector<qV_TextChar> chars;
    qV_TextLines lines;
    if (!LayoutChars(text, maxwidth, style, ulist, japanese, chars, lines)) return false;
    const int size = qV_TextPixelSize(style.fontsize);
    const float spacing = static_cast<float>(size) * style.linespacing;

    if (!TextureSize(lines, style, out.width, out.height)) {
        Log("Warning: a text of %d lines, %d pixels wide, is cut to %d x %d", lines.count, lines.maxWidth,
            out.width, out.height);
    }
    out.lines = lines.count;
    // The picture, and the texture made from it, count against the content
    // budget: many large texts would otherwise take gigabytes.
    const size_t bytes = static_cast<size_t>(out.width) * out.height * 4;
    if (!qV_ContentBudget::Fits(2 * bytes, "a text of " + std::to_string(out.width) + " x " +
                                               std::to_string(out.height) + " pixels"))
        return false;
    out.pixels.assign(bytes, 0);

    // Pen positions, the same for every pass: whole pixels.
    std::vector<qV_GlyphPlace> places(chars.size());
    {
        FT_Face face = faces_->Get(style.fonttype);
        size_t line = 0;
        float baseline = static_cast<float>(size);
        const auto lineStartX = [&](size_t l) {
            const int w = l < lines.widths.size() ? lines.widths[l] : 0;
            int x = size / 4;
            if (style.align == 1)
                x = (out.width - w) / 2;
            else if (style.align == 2)
                x = out.width - size / 4 - w;
            return std::max(0, x);
        };
        int x = lineStartX(0);
        for (size_t i = 0; i < chars.size(); ++i) {
            const qV_TextChar& c = chars[i];
            qV_GlyphPlace& p = places[i];
            if (c.code == '\n') {
                baseline += spacing;
                x = lineStartX(++line);
                continue;
            }
            if (FT_Face styled = faces_->Get(c.style < 0 ? style.fonttype : c.style)) face = styled;
            p.x = x;
            p.baseline = WholePixels(baseline);
            if (c.code != 0 || !c.symbol) {
                p.face = face;
                p.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c.code));
            }
            x += c.advance;
        }
    }

    Canvas canvas(out);
    FT_Stroker stroker = nullptr;
    const bool outline = style.display_outline && style.outline_size > 0;
    if (outline && FT_Stroker_New(static_cast<FT_Library>(library_->Handle()), &stroker) == 0)
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::min(style.outline_size, 64)) * 32,
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

    std::map<std::pair<FT_Face, FT_UInt>, GlyphMasks> masks;
    const auto fillOf = [&](const qV_GlyphPlace& p) -> const GlyphMask& {
        GlyphMask& m = masks[{p.face, p.index}].fill;
        if (!m.ready) {
            m.ready = true;
            if (FT_Load_Glyph(p.face, p.index, FT_LOAD_NO_HINTING) == 0 &&
                FT_Render_Glyph(p.face->glyph, FT_RENDER_MODE_NORMAL) == 0)
                m.CopyFrom(p.face->glyph->bitmap, p.face->glyph->bitmap_left, p.face->glyph->bitmap_top);
        }
        return m;
    };
    const auto strokeOf = [&](const qV_GlyphPlace& p) -> const GlyphMask& {
        GlyphMask& m = masks[{p.face, p.index}].stroke;
        if (m.ready) return m;
        m.ready = true;
        FT_Glyph glyph = nullptr;
        if (!stroker || FT_Load_Glyph(p.face, p.index, FT_LOAD_NO_HINTING) != 0 ||
            FT_Get_Glyph(p.face->glyph, &glyph) != 0)
            return m;
        if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 &&
            FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
            m.CopyFrom(bitmap->bitmap, bitmap->left, bitmap->top);
        }
        FT_Done_Glyph(glyph);
        return m;
    };
    const auto draw = [&](const GlyphMask& m, const qV_GlyphPlace& p, int dx, int dy, const Colour& c) {
        canvas.Coverage(m.pixels, m.width, m.rows, p.x + m.left + dx, p.baseline - m.top + dy, c);
    };
    const auto drawGlyph = [&](const qV_GlyphPlace& p, int dx, int dy, const Colour& c) {
        draw(fillOf(p), p, dx, dy, c);
    };
    const auto drawStroke = [&](const qV_GlyphPlace& p, int dx, int dy, const Colour& c) {
        draw(strokeOf(p), p, dx, dy, c);
    };

    if (style.display_shadow) {
        const int dx = WholePixels(style.shadow_pos_x);
        const int dy = WholePixels(style.shadow_pos_y);
        const Colour shadow{style.shadow_color_r, style.shadow_color_g, style.shadow_color_b,
                            qV_Clamp01(style.shadow_alpha)};
        for (const qV_GlyphPlace& p : places) {
            if (!p.face) continue;
            if (outline) drawStroke(p, dx, dy, shadow);
            drawGlyph(p, dx, dy, shadow);
        }
    }
    if (outline) {
        const Colour colour{style.outline_color_r, style.outline_color_g, style.outline_color_b,
                            qV_Clamp01(style.outline_alpha)};
        for (const qV_GlyphPlace& p : places)
            if (p.face) drawStroke(p, 0, 0, colour);
    }
    for (size_t i = 0; i < chars.size(); ++i) {
        const qV_TextChar& c = chars[i];
        const qV_GlyphPlace& p = places[i];
        if (c.code == 0 && c.symbol) {
            // The picture stands on the baseline.
            canvas.Picture(*c.symbol, p.x, p.baseline - c.symbol->height);
        } else if (p.face) {
            const Colour colour = c.hasColour
                                      ? Colour{c.r, c.g, c.b, 1}
                                      : Colour{style.fontcolor_r, style.fontcolor_g, style.fontcolor_b, 1};
            drawGlyph(p, 0, 0, colour);
        }
    }
    if (stroker) FT_Stroker_Done(stroker);
    return true;
}
