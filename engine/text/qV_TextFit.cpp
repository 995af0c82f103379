// Rebuilding a text's texture: the cache key, and the shrink, squeeze, cut
// and ticker fits.
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/render/qV_ResHub.h"
#include "engine/text/qV_Font.h"
#include "engine/text/qV_Md5.h"
#include "engine/text/qV_Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kEllipsis = "...";

// The first n bytes of s, moved back to a character boundary so a cut never
// splits a UTF-8 sequence.
std::string Prefix(const std::string& s, double n) {
    size_t len = n <= 0 ? 0 : std::min(s.size(), static_cast<size_t>(n));
    while (len > 0 && len < s.size() && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80)
        --len;
    return s.substr(0, len);
}

} // namespace

bool qV_Text::Japanese() const {
    return qV_TextLanguageIsJapanese();
}

std::string qV_Text::ShownText() const {
    const qV_StringTable* strings = qV_Engine().strings;
    if (disprawtext || !strings) return text;
    qV_DevWarnUnknownStringId(*strings, text, "text '" + GetName() + "' shows",
                              "; or set disprawtext=\"1\" to show the text as it is.");
    return strings->Get(text, params[0], params[1], params[2], params[3], params[4], params[5], params[6],
                        params[7], params[8]);
}

std::string qV_Text::CacheKey() const {
    std::string content = text;
    for (const std::string& p : params)
        content += p;
    content += res;
    const bool japanese = Japanese();
    const qV_TextStyle::Bits styleBits = style.FieldBits();
    const auto u = [](auto v) { return static_cast<uint32_t>(v); };
    const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    const std::array<uint32_t, 12> rest = {u(maxwidth),    u(maxheight),      f(scale_x),      f(scale_y),
                                           u(do_not_crop), u(shorttext_type), u(min_fontsize), f(min_scale_x),
                                           f(min_scale_y), u(disprawtext),    u(ulist),        u(japanese)};
    if (keyTail_.text.empty() || keyTail_.style != styleBits || keyTail_.rest != rest) {
        char tail[256];
        std::snprintf(tail, sizeof tail, "_%s_%d_%d_%.2f_%.2f_%d_%d_%d_%.2f_%.2f_%d",
                      qV_Md5Hex(style.DigestText()).c_str(), maxwidth, maxheight, scale_x, scale_y,
                      do_not_crop ? 1 : 0, shorttext_type, min_fontsize, min_scale_x, min_scale_y,
                      disprawtext ? 1 : 0);
        // List layout and the language's line rules change the picture too.
        keyTail_ = {styleBits, rest, std::string(tail) + (ulist ? "_ulist" : "") + (japanese ? "_ja" : "")};
    }
    return qV_Md5Hex(content) + keyTail_.text;
}

std::shared_ptr<qV_Texture> qV_Text::Render(const std::string& s, int width) {
    int lines = 0;
    std::shared_ptr<qV_Texture> picture;
    // Texts are rendered during frames too (complex animations change them):
    // running out of memory leaves this one without its picture.
    qV_GuardedLoad("the text of object " + GetName(), [&] {
        picture = font->RenderText(s, width, style, lines, ulist);
        return true;
    });
    return picture;
}

void qV_Text::RebuildText() {
    if (!font) return;
    const std::string s = ShownText();
    qV_ResHub* hub = qV_Engine().resHub;
    const std::string key = CacheKey();
    auto cached = hub ? std::dynamic_pointer_cast<qV_Texture>(hub->Find(key)) : nullptr;
    if (cached) {
        texture = cached;
        // A ticker whose fit started it scrolls again from its kept limit; a
        // text that fitted (limit 0) stays still.
        if (shorttext_type == 3 && scrollLimit > 0) StartTicker(maxwidth / std::max(min_scale_x, 1e-6f));
    } else {
        const bool single = shorttext_type == 1 || shorttext_type == 3;
        bool fitted = true; // a fit may change the size and scales the key holds
        if (single && maxwidth > 0 && !s.empty())
            FitSingleLine(s);
        else if (shorttext_type == 2 && maxheight > 0 && !s.empty())
            FitBox(s);
        else {
            texture = Render(s, maxwidth);
            fitted = false;
        }
        // Kept for when the same text comes back; the hub bounds what is
        // kept of texts nobody shows any more.
        if (texture && hub)
            hub->AddMade(fitted ? CacheKey() : key, texture,
                         static_cast<size_t>(texture->GetTexWidth()) *
                             static_cast<size_t>(texture->GetTexHeight()) * 4);
    }
    if (!inputRectSet && texture) inputRect = texture->GetFrameRect(0);
}

bool qV_Text::ShrinkFont() {
    const int floor = do_not_crop ? kSmallestFontSize : min_fontsize;
    if (style.fontsize - 1 < floor) return false;
    --style.fontsize;
    return true;
}

void qV_Text::StartTicker(float available) {
    scrolling = true;
    scrollTimer = 0;
    const float texWidth = texture ? texture->GetWidth() : 0;
    const float texHeight = texture ? texture->GetHeight() : 0;
    scrollOffset = texWidth - scrollLimit + GetDrawRect().w / 4;
    cropRect = {-available / 2, -texHeight / 2, available, texHeight};
    cropRectSet = true;
}

void qV_Text::FitSingleLine(const std::string& s) {
    style.fontsize = max_fontsize;
    scale_x = 1;
    scrolling = false;
    scrollLimit = scrollTimer = 0;
    MarkLocalDirty();
    const bool ja = Japanese();
    int w = 0, h = 0, lines = 0;
    for (;;) {
        if (!font->Measure(s, -1, style, ulist, ja, w, h, lines)) {
            texture.reset();
            return;
        }
        if (w <= maxwidth) break;
        const float ratio = static_cast<float>(maxwidth) / static_cast<float>(w);
        if (ratio >= min_scale_x && ratio <= 1) {
            scale_x = ratio;
            break;
        }
        if (ShrinkFont()) continue;
        if (do_not_crop) break; // nothing smaller to try: show it as it is
        // Smallest size and squeeze, still too wide.
        style.fontsize = std::max(style.fontsize, min_fontsize);
        scale_x = min_scale_x;
        const float available = static_cast<float>(maxwidth) / std::max(min_scale_x, 1e-6f);
        if (shorttext_type == 3) {
            texture = Render(s, -1);
            scrollLimit = min_scale_x * static_cast<float>(w);
            StartTicker(available);
            return;
        }
        // Cut: a binary search over the byte length for a prefix plus "..."
        // that fits within 5 units. Should the search end on one that does
        // not fit, the longest candidate that did is shown instead.
        double n = static_cast<double>(s.size()), step = n;
        int lastWidth = w;
        std::string candidate = s, best = kEllipsis;
        size_t bestLength = 0;
        do {
            step /= 2;
            n = lastWidth > available ? n - step : n + step;
            const std::string prefix = Prefix(s, n);
            candidate = prefix + kEllipsis;
            if (!font->Measure(candidate, -1, style, ulist, ja, lastWidth, h, lines)) break;
            if (lastWidth <= available && prefix.size() >= bestLength)
                best = candidate, bestLength = prefix.size();
            if (lastWidth <= available && available - lastWidth <= 5) break;
        } while (step >= 1);
        texture = Render(lastWidth <= available ? candidate : best, -1);
        return;
    }
    texture = Render(s, -1);
}

void qV_Text::FitBox(const std::string& s) {
    style.fontsize = max_fontsize;
    scale_x = scale_y = 1;
    MarkLocalDirty();
    const bool ja = Japanese();
    int w = 0, h = 0, lines = 0;
    bool cut = false;
    std::string chosen = s;
    for (;;) {
        if (!font->Measure(s, maxwidth, style, ulist, ja, w, h, lines)) {
            texture.reset();
            return;
        }
        if (h <= maxheight && w <= maxwidth) break;
        const float ry = static_cast<float>(maxheight) / static_cast<float>(h);
        const float rx = static_cast<float>(maxwidth) / static_cast<float>(w);
        if (ry >= min_scale_y && ry <= 1 && rx >= min_scale_x && rx <= 1) {
            scale_y = ry;
            scale_x = rx;
            break;
        }
        if (ShrinkFont()) continue;
        if (do_not_crop) break;
        style.fontsize = std::max(style.fontsize, min_fontsize);
        scale_y = min_scale_y;
        const float availableH = static_cast<float>(maxheight) / std::max(min_scale_y, 1e-6f);
        const float availableW = static_cast<float>(maxwidth) / std::max(min_scale_x, 1e-6f);
        double n = static_cast<double>(s.size()), step = n;
        int lastH = h, lastW = w;
        std::string candidate = s, best = kEllipsis;
        size_t bestLength = 0;
        const auto fits = [&] { return lastH <= availableH && lastW <= availableW; };
        do {
            step /= 2;
            n = lastH > availableH ? n - step : n + step;
            const std::string prefix = Prefix(s, n);
            candidate = prefix + kEllipsis;
            if (!font->Measure(candidate, maxwidth, style, ulist, ja, lastW, lastH, lines)) break;
            if (fits() && prefix.size() >= bestLength) best = candidate, bestLength = prefix.size();
        } while (step >= 1);
        // The last candidate when it fits, else the longest one that did.
        chosen = fits() ? candidate : best;
        cut = true;
        break;
    }
    texture = Render(cut ? chosen : s, maxwidth);
    if (texture && !style.break_words && texture->GetWidth() > static_cast<float>(maxwidth))
        scale_x = static_cast<float>(maxwidth) / texture->GetWidth();
}
