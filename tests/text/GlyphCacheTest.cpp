// Texts composed from the font's cached glyphs are the texts rendered glyph
// by glyph with FreeType, byte for byte, and the cache stays bounded.
#include "engine/text/qV_GlyphCache.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct CachedCase {
    const char* name;
    std::string text;
    std::function<void(qV_TextStyle&)> style;
    int maxwidth = -1;
};

std::vector<CachedCase> Cases() {
    return {
        {"plain", "Score 12345: the quick brown fox", [](qV_TextStyle&) {}},
        {"kerning pairs", "AVATAR WAVY To Ty Yo LT", [](qV_TextStyle&) {}},
        {"outline", "Outline 0123",
         [](qV_TextStyle& s) {
             s.display_outline = true;
             s.outline_size = 3;
             s.outline_color_r = 0.2f;
             s.outline_alpha = 0.7f;
         }},
        {"thin outline", "Outline 0123",
         [](qV_TextStyle& s) {
             s.display_outline = true;
             s.outline_size = 1;
         }},
        {"shadow", "Shadow gjpqy",
         [](qV_TextStyle& s) {
             s.display_shadow = true;
             s.shadow_pos_x = 2.4f;
             s.shadow_pos_y = -1.6f;
             s.shadow_color_b = 0.5f;
             s.shadow_alpha = 0.45f;
         }},
        {"shadow under outline", "Both 987",
         [](qV_TextStyle& s) {
             s.display_shadow = true;
             s.shadow_pos_x = 3;
             s.shadow_pos_y = 3;
             s.display_outline = true;
             s.outline_size = 2;
             s.fontcolor_g = 0.3f;
         }},
        {"invisible shadow", "Nothing under",
         [](qV_TextStyle& s) {
             s.display_shadow = true;
             s.shadow_pos_x = 1;
             s.shadow_alpha = 0;
         }},
        {"markup colours and faces",
         "plain <color r=\"1\" g=\"0\" b=\"0\">red</color> <b>bold</b> <i>italic <color r=\"0\" g=\"0.5\" "
         "b=\"1\">blue</color></i> <bi>both</bi>",
         [](qV_TextStyle& s) { s.display_outline = true; }},
        {"lines, left", "first line\nsecond, longer line\n\nfourth", [](qV_TextStyle& s) { s.align = 0; }},
        {"lines, right, spaced", "first line\nsecond, longer line",
         [](qV_TextStyle& s) {
             s.align = 2;
             s.linespacing = 1.7f;
         }},
        {"wrapped", "a text long enough to wrap at the width it is given", [](qV_TextStyle&) {}, 160},
        {"small", "Tiny 8 px text", [](qV_TextStyle& s) { s.fontsize = 8; }},
        {"large", "Qg&", [](qV_TextStyle& s) { s.fontsize = 97; }},
        {"bold face", "Bold base face", [](qV_TextStyle& s) { s.fonttype = 1; }},
        {"non-Latin", "Привет, Ελληνικά, Ärger ﬁ — €", [](qV_TextStyle&) {}},
        {"glyphs the face lacks", "ok \xE4\xB8\xAD\xE6\x96\x87 ok", [](qV_TextStyle&) {}},
    };
}

// The same style with the other glyph masks in the cache, so a text can
// only be right if the cache tells sizes, faces and radii apart.
void RenderAll(qV_Font& font, std::vector<qV_TextImage>& images, int sizeShift) {
    for (const CachedCase& c : Cases()) {
        qV_TextStyle style;
        c.style(style);
        style.fontsize += sizeShift;
        qV_TextImage image;
        EXPECT_TRUE(font.RenderImage(c.text, c.maxwidth, style, false, false, image)) << c.name;
        images.push_back(std::move(image));
    }
}

void ExpectSame(const std::vector<qV_TextImage>& cached, const std::vector<qV_TextImage>& fresh,
                const char* round) {
    const std::vector<CachedCase> cases = Cases();
    ASSERT_EQ(cached.size(), fresh.size());
    for (size_t i = 0; i < cached.size(); ++i) {
        const char* name = cases[i % cases.size()].name;
        EXPECT_EQ(cached[i].width, fresh[i].width) << name << ", " << round;
        EXPECT_EQ(cached[i].height, fresh[i].height) << name << ", " << round;
        EXPECT_EQ(cached[i].lines, fresh[i].lines) << name << ", " << round;
        EXPECT_TRUE(cached[i].pixels == fresh[i].pixels) << name << ", " << round << ": pixels differ";
    }
}

TEST(GlyphCacheTest, CachedTextsAreByteIdenticalToTextsRenderedGlyphByGlyph) {
    auto cachedFont = MakeDejaVuFont();
    auto freshFont = MakeDejaVuFont();
    ASSERT_TRUE(cachedFont && freshFont);
    freshFont->SetGlyphCache(false);
    // Rounds: an empty cache, the same texts all from the cache, other
    // sizes among the kept ones, then the first sizes again.
    for (int shift : {0, 0, 3, 0}) {
        std::vector<qV_TextImage> cached, fresh;
        RenderAll(*cachedFont, cached, shift);
        RenderAll(*freshFont, fresh, shift);
        ExpectSame(cached, fresh, shift ? "other sizes" : "first sizes");
        // Something was drawn: a comparison of empty pictures proves nothing.
        for (const qV_TextImage& image : cached)
            EXPECT_FALSE(
                std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_GT(cachedFont->GlyphCacheCount(), 100u);
    EXPECT_EQ(freshFont->GlyphCacheCount(), 0u);
}

TEST(GlyphCacheTest, JapaneseTextFromTheCacheMatchesToo) {
    auto cachedFont = MakeIpaFont();
    auto freshFont = MakeIpaFont();
    ASSERT_TRUE(cachedFont && freshFont);
    freshFont->SetGlyphCache(false);
    qV_TextStyle style;
    style.display_outline = true;
    const std::string text =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82"
        "\xE3\x80\x8C\xE5\xBC\x95\xE7\x94\xA8\xE3\x80\x8D";
    for (int round = 0; round < 2; ++round) {
        qV_TextImage cached, fresh;
        ASSERT_TRUE(cachedFont->RenderImage(text, 90, style, false, true, cached));
        ASSERT_TRUE(freshFont->RenderImage(text, 90, style, false, true, fresh));
        EXPECT_GT(cached.lines, 1);
        EXPECT_EQ(cached.width, fresh.width);
        EXPECT_EQ(cached.height, fresh.height);
        EXPECT_TRUE(cached.pixels == fresh.pixels) << "round " << round;
    }
}

TEST(GlyphCacheTest, ManyDistinctGlyphsStayWithinTheCap) {
    // Hostile strings: thousands of code points never seen twice, large.
    auto font = MakeIpaFont();
    ASSERT_TRUE(font);
    qV_TextStyle style;
    style.fontsize = 64;
    style.display_outline = true;
    size_t most = 0;
    for (int32_t first = 0x4E00; first < 0x4E00 + 3000; first += 100) {
        std::string text;
        for (int32_t code = first; code < first + 100; ++code) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
        qV_TextImage image;
        ASSERT_TRUE(font->RenderImage(text, 1000, style, false, false, image));
        most = std::max(most, font->GlyphCacheBytes());
    }
    EXPECT_LE(most, qV_GlyphCache::kMaxBytes + 64 * 1024) << "one mask beyond the cap at most";
    EXPECT_GT(most, qV_GlyphCache::kMaxBytes / 2) << "the cache was filled";
}

TEST(GlyphCacheTest, EvictsTheLeastRecentlyUsedMasksFirst) {
    qV_GlyphCache cache;
    const auto mask = [](size_t bytes) {
        qV_GlyphMask m;
        m.pixels.assign(bytes, 1);
        m.width = static_cast<int>(bytes);
        m.rows = 1;
        return m;
    };
    const size_t each = 64 * 1024;
    const uint64_t kept = qV_GlyphCache::Key(0, 20, 0, 0);
    cache.Keep(kept, mask(each));
    for (uint32_t i = 1; i < 200; ++i) {
        cache.Keep(qV_GlyphCache::Key(0, 20, 0, i), mask(each));
        ASSERT_NE(cache.Find(kept), nullptr) << "used at every step, so never the oldest";
        EXPECT_LE(cache.Bytes(), qV_GlyphCache::kMaxBytes);
    }
    EXPECT_EQ(cache.Find(qV_GlyphCache::Key(0, 20, 0, 1)), nullptr) << "the oldest went";
    EXPECT_NE(cache.Find(qV_GlyphCache::Key(0, 20, 0, 199)), nullptr) << "the newest stays";
    // Keys of another style, size or radius are other masks.
    EXPECT_EQ(cache.Find(qV_GlyphCache::Key(1, 20, 0, 199)), nullptr);
    EXPECT_EQ(cache.Find(qV_GlyphCache::Key(0, 21, 0, 199)), nullptr);
    EXPECT_EQ(cache.Find(qV_GlyphCache::Key(0, 20, 1, 199)), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(cache.Find(kept), nullptr);
}

} // namespace
