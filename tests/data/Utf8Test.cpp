/*
 * Pins down the UTF-8 helpers. qV_DecodeUtf8At reads one sequence at a position, DecodeUtf8 turns
 * a whole string into drawable code points, and AppendUtf8 encodes one code point. The
 * single-sequence decoder accepts surrogate code points as well-formed, while DecodeUtf8 replaces
 * them and every malformed byte with U+FFFD. The encoder writes nothing for values above U+10FFFF.
 */
#include "engine/data/qV_Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The one decoding rule, sequence by sequence: what qV_DecodeUtf8At reads
// and how far it moves.
TEST(Utf8, OneRuleForWellFormedAndMalformedSequences) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        uint32_t codePoint;
    };
    // Covers the longest valid form of each length, the top of the range, over-long forms,
    // out-of-range values, bad lead bytes and short input.
    const Case cases[] = {
        {"ASCII", "A", true, 'A'},
        {"two bytes", "\xC3\xA9", true, 0xE9},
        {"three bytes", "\xE3\x80\x82", true, 0x3002},
        {"four bytes", "\xF0\x9F\x98\x80", true, 0x1F600},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true, 0x10FFFF},
        {"surrogate (well-formed here)", "\xED\xA0\x80", true, 0xD800},
        {"stray continuation byte", "\x80", false, 0},
        {"over-long slash", "\xC0\xAF", false, 0},
        {"over-long, three bytes", "\xE0\x80\xAF", false, 0},
        {"over-long, four bytes", "\xF0\x8F\xBF\xBF", false, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"four continuation bytes announced", "\xF8\x88\x80\x80\x80", false, 0},
        {"lead byte 0xFF", "\xFF", false, 0},
        {"truncated", "\xE3\x80", false, 0},
        {"continuation byte missing",
         "\xC3"
         "A",
         false, 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        uint32_t codePoint = 0;
        const bool ok = qV_DecodeUtf8At(c.bytes, pos, codePoint);
        EXPECT_EQ(ok, c.ok) << c.what;
        // On success pos lands just past the sequence, which here is the whole string. On failure
        // pos stays where it started, so the caller decides how far to skip.
        EXPECT_EQ(pos, ok ? c.bytes.size() : 0u) << c.what;
        if (ok) {
            EXPECT_EQ(codePoint, c.codePoint) << c.what;
        }
    }
}

TEST(Utf8, DrawableTextReplacesEachBadByteAndSurrogatesWithTheMark) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9"
                         "b"),
              (std::vector<int32_t>{'a', 0xE9, 'b'}));
    // qV_DecodeUtf8At accepts the surrogate, so DecodeUtf8 has to reject it separately, and it
    // then resumes one byte further on, which yields three marks.
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"
                         "x"),
              (std::vector<int32_t>{0xFFFD, 0xFFFD, 0xFFFD, 'x'}))
        << "a surrogate's lead is replaced and its two continuation bytes are stray";
    EXPECT_EQ(DecodeUtf8("\xC3"
                         "A"),
              (std::vector<int32_t>{0xFFFD, 'A'}))
        << "the byte after a broken lead is read anew";
    // Empty input gives an empty vector, not a single mark.
    EXPECT_TRUE(DecodeUtf8("").empty());
}

TEST(Utf8, EncodingRoundTripsThroughTheDecoder) {
    // The values sit on the edges of each encoded length: 0x7FF and 0x800 split two and three
    // bytes, 0x10000 starts four bytes, and 0x10FFFF is the top.
    for (uint32_t cp : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        std::string text;
        AppendUtf8(text, cp);
        size_t pos = 0;
        uint32_t back = 0;
        ASSERT_TRUE(qV_DecodeUtf8At(text, pos, back)) << cp;
        EXPECT_EQ(back, cp);
        EXPECT_EQ(pos, text.size());
    }
    std::string none;
    // The first value past U+10FFFF leaves the string untouched instead of writing a mark.
    AppendUtf8(none, 0x110000);
    EXPECT_TRUE(none.empty());
}

} // namespace
