/*
 * Rasterises a laid-out text into a straight-alpha blue, green, red, alpha image. LayoutChars
 * supplies the characters and advances, TextureSize fixes the image size, and RenderImage computes
 * each glyph's pen position once, then draws a shadow pass, an outline pass and a fill pass in
 * that order with Porter-Duff over. Glyph masks come from the font's shared qV_GlyphCache, keyed
 * by slot, size, stroke radius and glyph index, or, with the cache off, from a map that lives for
 * one call. The cached path also memoises blend results in a per-colour ramp, copying results that
 * BlendPixel itself computed. Measure runs only the layout and sizing steps.
 */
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
#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace {

using Colour = qV_TextColour;

// Whole pixels, rounded half away from zero. Offsets that styles give stay
// far enough inside the int range that adding glyph positions to them
// cannot overflow; NaN reads as 0.
int WholePixels(double v) {
    // For example, 2.5 rounds to 3 and -2.5 to -3; anything beyond 2^24 pixels is held at that
    // bound.
    constexpr double kFar = 1 << 24;
    return qV_TruncateToInt<int>(std::round(std::clamp(v, -kFar, kFar)));
}

// A channel 0..1 as a byte, rounded half away from zero like lround: in
// double, adding one half to a float is exact.
uint8_t ChannelByte(float v01) {
    // 0.5 gives 127.5, plus 0.5, truncated to 128.
    return static_cast<uint8_t>(static_cast<double>(v01 * 255) + 0.5);
}

// Porter-Duff over on straight alpha, onto one pixel (blue, green, red,
// alpha). False when the pixel stays as it was.
bool BlendPixel(uint8_t* p, const Colour& c) {
    // A fully transparent colour leaves the pixel untouched.
    if (c.a <= 0) return false;
    const float da = p[3] / 255.0f;
    const float oa = c.a + da * (1 - c.a);
    if (oa <= 0) return false;
    // The weight of the existing colour; on an empty pixel it is 0, so the result is the source
    // colour at alpha c.a.
    const float keep = da * (1 - c.a);
    const float src[3] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k) {
        // Dividing by oa turns the weighted sum back into straight alpha: a colour at alpha 0.5
        // over an opaque pixel gives oa 1 and an even mix.
        const float v = (src[k] * c.a + (p[k] / 255.0f) * keep) / oa;
        p[k] = ChannelByte(qV_Clamp01(v));
    }
    p[3] = ChannelByte(qV_Clamp01(oa));
    return true;
}

class Canvas {
  public:
    explicit Canvas(qV_TextImage& image) : image_(image) {}

    void Blend(int x, int y, const Colour& c) {
        // Pixels outside the image are dropped, which is how a cut text loses its overflow.
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        BlendPixel(&image_.pixels[(static_cast<size_t>(y) * image_.width + x) * 4], c);
    }

    // An 8-bit coverage mask with its top-left corner at (left, top).
    void Coverage(const qV_GlyphMask& mask, int left, int top, Colour c) {
        const float alpha = c.a;
        for (int row = 0; row < mask.rows; ++row) {
            const uint8_t* line = mask.pixels.data() + static_cast<size_t>(row) * mask.width;
            for (int col = 0; col < mask.width; ++col) {
                if (!line[col]) continue;
                // c is a copy, so the scaled alpha stays local; coverage 255 keeps the colour's
                // full alpha.
                c.a = alpha * (line[col] / 255.0f);
                Blend(left + col, top + row, c);
            }
        }
    }

    // The same pixels as Coverage: onto an empty pixel, over gives a result
    // that depends on the coverage alone (the empty pixel's colour is
    // weighted by its zero alpha), so those results come from the ramp,
    // each computed once by BlendPixel itself.
    void Coverage(const qV_GlyphMask& mask, int left, int top, const Colour& c, qV_GlyphCache::Ramp& ramp) {
        // Clips the mask to the image once, instead of testing every pixel as Blend does.
        const int x0 = std::max(0, -left), x1 = std::min(mask.width, image_.width - left);
        const int y0 = std::max(0, -top), y1 = std::min(mask.rows, image_.height - top);
        for (int row = y0; row < y1; ++row) {
            const uint8_t* line = mask.pixels.data() + static_cast<size_t>(row) * mask.width;
            const size_t rowStart = static_cast<size_t>(top + row) * image_.width;
            for (int col = x0; col < x1; ++col) {
                const uint8_t v = line[col];
                if (!v) continue;
                uint8_t* p = &image_.pixels[(rowStart + static_cast<size_t>(left + col)) * 4];
                const Colour at{c.r, c.g, c.b, c.a * (v / 255.0f)};
                // Over a non-empty pixel the result depends only on that pixel's four bytes and
                // the coverage; the ramp belongs to one colour, so those two make up the whole
                // key.
                if (p[3] != 0) {
                    uint32_t below = 0;
                    std::memcpy(&below, p, 4);
                    // The +1 keeps every key non-zero.
                    const uint64_t key = ((static_cast<uint64_t>(below) << 8) | v) + 1;
                    // A multiplicative hash into a fixed table; a different key already in the
                    // slot is simply overwritten.
                    auto& slot = ramp.over[((key * 0x9E3779B97F4A7C15ull) >> 32) % qV_GlyphCache::kOverSlots];
                    if (slot.key != key) {
                        BlendPixel(p, at); // may leave it as it was: then out is the pixel below
                        slot.key = key;
                        std::memcpy(&slot.out, p, 4);
                    } else {
                        std::memcpy(p, &slot.out, 4);
                    }
                    continue;
                }
                // Each coverage value onto an empty pixel is blended once per ramp; skip records
                // that the blend left the pixel empty.
                if (!ramp.known[v]) {
                    uint8_t empty[4] = {0, 0, 0, 0};
                    ramp.skip[v] = !BlendPixel(empty, at);
                    std::copy(empty, empty + 4, ramp.bgra[v]);
                    ramp.known[v] = true;
                }
                if (!ramp.skip[v]) std::copy(ramp.bgra[v], ramp.bgra[v] + 4, p);
            }
        }
    }

    void Picture(const SImageFile& picture, int left, int top) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // Picture pixels use the same blue, green, red, alpha order, so s[2] is red.
                const uint8_t* s = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
                Blend(left + x, top + y, {s[2] / 255.0f, s[1] / 255.0f, s[0] / 255.0f, s[3] / 255.0f});
            }
    }

  private:
    qV_TextImage& image_;
};

qV_GlyphMask MaskFrom(const FT_Bitmap& bitmap, int bitmapLeft, int bitmapTop) {
    qV_GlyphMask m;
    // Only 8-bit grey bitmaps are used; any other mode gives an empty mask that draws nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return m;
    m.width = static_cast<int>(bitmap.width);
    m.rows = static_cast<int>(bitmap.rows);
    m.left = bitmapLeft;
    m.top = bitmapTop;
    m.pixels.resize(static_cast<size_t>(m.width) * m.rows);
    for (int r = 0; r < m.rows; ++r) {
        // Rows are read at FreeType's pitch and written into a tight buffer whose stride is the
        // width.
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
        std::copy(line, line + m.width, m.pixels.begin() + static_cast<std::ptrdiff_t>(r) * m.width);
    }
    return m;
}

// The glyph's fill as FreeType renders it; empty when it cannot.
qV_GlyphMask RenderFill(FT_Face face, FT_UInt index) {
    // Loaded unhinted, like the advances measured in LayoutChars.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return {};
    return MaskFrom(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top);
}

// The glyph's outline drawn by the stroker; empty when it cannot be.
qV_GlyphMask RenderStroke(FT_Face face, FT_UInt index, FT_Stroker stroker) {
    qV_GlyphMask m;
    FT_Glyph glyph = nullptr;
    if (!stroker || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0 ||
        FT_Get_Glyph(face->glyph, &glyph) != 0)
        return m;
    // Both calls replace glyph in place and free the one they took, so the single FT_Done_Glyph
    // below releases whichever glyph is left, stroked or not.
    if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 &&
        FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
        m = MaskFrom(bitmap->bitmap, bitmap->left, bitmap->top);
    }
    FT_Done_Glyph(glyph);
    return m;
}

// 7 becomes 8; even values stay as they are.
int EvenUp(int v) {
    return v + (v & 1);
}

} // namespace

// Height is one and a half pixel sizes plus one line spacing per extra line; width is the widest
// line plus half a size. At size 24 with spacing 1.2 and three lines: 36 + 57.6 = 93.6, truncated
// to 93 and evened to 94. False when either side was cut to kMaxTextSide.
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
    // Whether the text was cut does not matter here; the sizes returned are the cut ones.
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

    // Cutting is only logged; the text still renders into the smaller image.
    if (!TextureSize(lines, style, out.width, out.height)) {
        Log("Warning: a text of %d lines, %d pixels wide, is cut to %d x %d", lines.count, lines.maxWidth,
            out.width, out.height);
    }
    out.lines = lines.count;
    // The picture, and the texture made from it, count against the content
    // budget: many large texts would otherwise take gigabytes.
    const size_t bytes = static_cast<size_t>(out.width) * out.height * 4;
    // Twice the bytes: the image and the texture made from it.
    if (!qV_ContentBudget::Fits(2 * bytes, "a text of " + std::to_string(out.width) + " x " +
                                               std::to_string(out.height) + " pixels"))
        return false;
    // Starts fully transparent, which the ramp's empty-pixel path relies on.
    out.pixels.assign(bytes, 0);

    // Pen positions, the same for every pass: whole pixels.
    std::vector<qV_GlyphPlace> places(chars.size());
    {
        FT_Face face = faces_->Get(style.fonttype);
        int faceStyle = style.fonttype;
        size_t line = 0;
        // The first baseline sits one pixel size down; each newline adds the line spacing.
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
            const int wanted = c.style < 0 ? style.fonttype : c.style;
            if (FT_Face styled = faces_->Get(wanted)) {
                face = styled;
                faceStyle = wanted;
            }
            p.x = x;
            // The baseline accumulates in float and is rounded per glyph, so spacing 28.8 gives
            // baselines 24, 53 and 82.
            p.baseline = WholePixels(baseline);
            // Symbols get no face, so the glyph passes skip them and only the final pass draws
            // their picture.
            if (c.code != 0 || !c.symbol) {
                p.face = face;
                p.style = faceStyle;
                p.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c.code));
            }
            x += c.advance;
        }
    }

    Canvas canvas(out);
    FT_Stroker stroker = nullptr;
    const bool outline = style.display_outline && style.outline_size > 0;
    // FT_Stroker_Set takes 26.6 units, so radius * 32 is half the outline size in pixels: an
    // outline size of 4 gives a 2-pixel stroke radius. If the stroker fails to start, outlines
    // stay empty.
    const int radius = std::min(style.outline_size, 64);
    if (outline && FT_Stroker_New(static_cast<FT_Library>(library_->Handle()), &stroker) == 0)
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(radius) * 32, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);

    // Each glyph's masks come from the font's cache, rendered there the
    // first time any text needs them; without the cache, once per text.
    const bool cached = faces_->cacheGlyphs;
    qV_GlyphCache& glyphs = faces_->glyphs;
    std::map<std::tuple<FT_Face, FT_UInt, int>, qV_GlyphMask> ownMasks;
    const qV_GlyphMask noMask;
    // radius 0: the fill, else the outline.
    const auto maskOf = [&](const qV_GlyphPlace& p, int r) -> const qV_GlyphMask& {
        // An outline asked for without a stroker draws nothing.
        if (r > 0 && !stroker) return noMask;
        if (!cached) {
            // Without the cache, masks are kept for this call only, keyed by face, glyph and
            // radius, so a repeated letter renders once.
            const auto [it, added] = ownMasks.try_emplace({p.face, p.index, r});
            if (added)
                it->second = r > 0 ? RenderStroke(p.face, p.index, stroker) : RenderFill(p.face, p.index);
            return it->second;
        }
        // The radius is part of the key, so a glyph's fill mask (radius 0) and its outline mask
        // stay apart.
        const uint64_t key = qV_GlyphCache::Key(p.style, size, r, p.index);
        if (const qV_GlyphMask* m = glyphs.Find(key)) return *m;
        return glyphs.Keep(key, r > 0 ? RenderStroke(p.face, p.index, stroker) : RenderFill(p.face, p.index));
    };
    const auto draw = [&](const qV_GlyphPlace& p, int r, int dx, int dy, const Colour& c) {
        const qV_GlyphMask& m = maskOf(p, r);
        if (cached)
            canvas.Coverage(m, p.x + m.left + dx, p.baseline - m.top + dy, c, glyphs.RampFor(c));
        else
            canvas.Coverage(m, p.x + m.left + dx, p.baseline - m.top + dy, c);
    };
    const auto drawGlyph = [&](const qV_GlyphPlace& p, int dx, int dy, const Colour& c) {
        draw(p, 0, dx, dy, c);
    };
    const auto drawStroke = [&](const qV_GlyphPlace& p, int dx, int dy, const Colour& c) {
        draw(p, radius, dx, dy, c);
    };

    // The shadow goes first so that the outline and fill paint over it; it carries both the
    // outline shape and the fill, offset by whole pixels.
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
            // The fill is always fully opaque, in the character's markup colour when it has one.
            const Colour colour = c.hasColour
                                      ? Colour{c.r, c.g, c.b, 1}
                                      : Colour{style.fontcolor_r, style.fontcolor_g, style.fontcolor_b, 1};
            drawGlyph(p, 0, 0, colour);
        }
    }
    // Freed only after every mask that needs it has been rendered.
    if (stroker) FT_Stroker_Done(stroker);
    return true;
}
