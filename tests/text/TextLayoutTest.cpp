/*
 * Checks the text layout helpers on their own and through loaded fonts. DecodeUtf8 turns bytes
 * into code points, ApplyMarkup turns tags into styled characters or symbol entries, and
 * LayoutText puts line feeds into the character vector in place and returns the line count, the
 * per-line widths and the widest line. Chars gives every character a width of exactly 10, so each
 * wrap limit falls at a known place. Shown turns the result back into UTF-8 with "|" for each line
 * feed so it can be compared as a string. The Japanese and kerning tests go through
 * qV_Font::LayoutChars with real faces, and the kerning test is skipped when the face has no
 * kerning table.
 */
#include "engine/render/qV_ImageHelper.h"
#include "engine/text/qV_TextLayout.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 units wide; "|" in results marks a line feed.
std::vector<qV_TextChar> Chars(const std::string& utf8) {
    std::vector<qV_TextChar> chars;
    for (int32_t code : DecodeUtf8(utf8)) {
        qV_TextChar c;
        c.code = code;
        // Line feeds get no advance, so they add nothing to a line's width; every other code adds
        // 10.
        c.advance = code == '\n' ? 0 : 10;
        chars.push_back(c);
    }
    return chars;
}

// Encodes code points below 0x10000 in one, two or three UTF-8 bytes by range. For example, 0xE9
// becomes 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
std::string Shown(const std::vector<qV_TextChar>& chars) {
    std::vector<int32_t> codes;
    std::string out;
    for (const auto& c : chars) {
        const int32_t code = c.code == '\n' ? '|' : c.code;
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
            out += {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
        else
            out += {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    }
    return out;
}

// limit, breakWords, ulist and japanese go straight to LayoutText; lines, count and maxWidth are
// the expected results.
struct WrapCase {
    const char* name;
    std::string text;
    int limit;
    bool breakWords;
    bool ulist;
    bool japanese;
    std::string lines; // the text with its line feeds as "|"
    int count;
    int maxWidth;
};

class TextWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, LinesAndWidths) {
    const WrapCase& c = GetParam();
    auto chars = Chars(c.text);
    // LayoutText edits chars in place, so Shown(chars) after the call shows where the breaks went,
    // including spaces that became line feeds.
    const qV_TextLines lines = LayoutText(chars, c.limit, c.breakWords, c.ulist, c.japanese);
    EXPECT_EQ(Shown(chars), c.lines);
    EXPECT_EQ(lines.count, c.count);
    // In LastWordWrapsToo each line holds a two-letter word plus the space after it, so maxWidth
    // is 30 although each word is only 20 wide.
    EXPECT_EQ(lines.maxWidth, c.maxWidth);
    // There is one width per line, so a layout that counts lines wrongly fails here even when its
    // text is right.
    EXPECT_EQ(lines.widths.size(), static_cast<size_t>(lines.count));
}

// Widths count the committed spaces, as the pen does.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, TextWrapTest,
    testing::Values(
        WrapCase{"NoLimitNeverWraps", "aaa bbb ccc", -1, true, false, false, "aaa bbb ccc", 1, 110},
        WrapCase{"AtSpaces", "aaa bbb ccc", 75, false, false, false, "aaa|bbb ccc", 2, 70},
        WrapCase{"LastWordWrapsToo", "aa bb cc dd", 35, false, false, false, "aa|bb|cc|dd", 4, 30},
        WrapCase{"AfterPunctuation", "aa,bb,cc", 55, false, false, false, "aa,|bb,cc", 2, 50},
        WrapCase{"OverlongWordStaysWhole", "aaaaaaaa bb", 45, false, false, false, "aaaaaaaa|bb", 2, 90},
        WrapCase{"OverlongWordSplitWithBreakWords", "aaaaaaaa", 45, true, false, false, "aaaaa|aaa", 2, 50},
        WrapCase{"WordMovesThenSplits", "a bbbbbbb", 45, true, false, false, "a|bbbbb|bb", 3, 50},
        WrapCase{"LineFeeds", "ab\ncd\n", -1, true, false, false, "ab|cd|", 2, 20},
        WrapCase{"EmptyLines", "ab\n\ncd", -1, true, false, false, "ab||cd", 3, 20},
        WrapCase{"DashAloneWithoutUlist", "- aa bb", 45, false, false, false, "-|aa|bb", 3, 30},
        WrapCase{"UlistKeepsDashWithWord", "- aa bb", 45, false, true, false, "- aa|bb", 2, 50},
        WrapCase{"UlistSecondItem", "- aa\n- bb cc", 45, false, true, false, "- aa|- bb|cc", 3, 50},
        // Japanese: the overflowing character starts the next line unless
        // it may not; an opening bracket never ends a line.
        WrapCase{"LatinBreakLeavesFullStopFirst", "ああああ。", 35, true, false, false, "ああああ|。", 2, 40},
        WrapCase{"JapaneseNoFullStopFirst", "ああああ。", 35, true, false, true, "あああ|あ。", 2, 30},
        WrapCase{"JapaneseFullStopStays", "あああ。あ", 35, true, false, true, "あああ。|あ", 2, 40},
        WrapCase{"LatinBracketEndsLine", "ああ「ああ", 35, true, false, false, "ああ「あ|あ", 2, 40},
        WrapCase{"JapaneseBracketMoves", "ああ「ああ", 35, true, false, true, "ああ|「ああ", 2, 30}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(TextLayoutTest, Utf8DecodingReplacesBrokenSequences) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE3\x80\x82"), (std::vector<int32_t>{'a', 0xE9, 0x3002}));
    // A three-byte sequence cut off after two bytes gives one replacement character per byte, not
    // one for the whole sequence.
    EXPECT_EQ(DecodeUtf8("\xE3\x80"), (std::vector<int32_t>{0xFFFD, 0xFFFD}));
    // The two-byte overlong form of zero is rejected byte by byte, and decoding picks up again at
    // 'x'.
    EXPECT_EQ(DecodeUtf8("\xC0\x80x"), (std::vector<int32_t>{0xFFFD, 0xFFFD, 'x'})) << "overlong form";
}

TEST(TextLayoutTest, MarkupSetsStylesColoursAndLiterals) {
    // With no symbol lookup (nullptr), the input gives six characters: a, c, '<' from "<<>", d,
    // and the '<' and x of the unclosed "<x".
    const auto chars =
        ApplyMarkup(DecodeUtf8("<b>a</b><color r=\"1\" g=\"0.5\" b=\"0\">c</color><<>d<x"), nullptr);
    ASSERT_EQ(chars.size(), 6u);
    EXPECT_EQ(chars[0].code, 'a');
    EXPECT_EQ(chars[0].style, 1);
    EXPECT_EQ(chars[1].code, 'c');
    // After </b> the style goes back to -1, the value this test expects outside any face tag.
    EXPECT_EQ(chars[1].style, -1);
    EXPECT_TRUE(chars[1].hasColour);
    EXPECT_FLOAT_EQ(chars[1].r, 1);
    EXPECT_FLOAT_EQ(chars[1].g, 0.5f);
    EXPECT_FLOAT_EQ(chars[1].b, 0);
    EXPECT_EQ(chars[2].code, '<') << "<<> is a literal";
    EXPECT_FALSE(chars[2].hasColour) << "closed by /color";
    EXPECT_EQ(chars[3].code, 'd');
    EXPECT_EQ(chars[4].code, '<') << "an unclosed tag stays text";
    EXPECT_EQ(chars[5].code, 'x');
}

TEST(TextLayoutTest, SymbolTagReplacesItsCharactersOrLeavesThemWhenMissing) {
    auto picture = std::make_shared<SImageFile>();
    picture->width = 7;
    // The lookup receives the tag name without brackets. When it returns a picture, the characters
    // between the tags become a single entry with code 0 that holds that picture.
    const auto found = ApplyMarkup(DecodeUtf8("a<sym_star>**</sym>b"), [&](const std::string& tag) {
        EXPECT_EQ(tag, "sym_star");
        return picture;
    });
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].code, 0);
    EXPECT_EQ(found[1].symbol, picture);
    // When the lookup returns null, the tags are dropped but "**" stays, so "a**b" keeps its four
    // characters.
    const auto missing =
        ApplyMarkup(DecodeUtf8("a<sym_star>**</sym>b"), [](const std::string&) { return nullptr; });
    EXPECT_EQ(missing.size(), 4u) << "the characters stay as text";
}

// Each "<" looks for its ">" from where the last search ended: a text of
// many openings without a closing reads the same and takes one pass.
TEST(TextLayoutTest, MarkupOfManyOpeningsWithoutClosings) {
    // Narrowing each code to char is enough here because every expected character is ASCII.
    const auto Codes = [](const std::vector<qV_TextChar>& chars) {
        std::string out;
        for (const auto& c : chars)
            out += static_cast<char>(c.code);
        return out;
    };
    EXPECT_EQ(Codes(ApplyMarkup(DecodeUtf8("<<b>q<"), nullptr)), "q<") << "the tag \"<b\" is unknown";
    // The '<' before c reaches the same '>' as the "<<>" after it, so all of "<c<<>" is read as
    // one unknown tag and dropped. The last two '<' have no '>' and stay as text.
    EXPECT_EQ(Codes(ApplyMarkup(DecodeUtf8("a<b>b<c<<>d<<"), nullptr)), "abd<<");
    // 200000 openings with no '>' anywhere must all come back as text, unchanged.
    const std::string openings(200000, '<');
    EXPECT_EQ(Codes(ApplyMarkup(DecodeUtf8(openings + "x"), nullptr)), openings + "x");
    // One symbol file read per text, however often the symbol appears.
    int reads = 0;
    auto picture = std::make_shared<SImageFile>();
    std::string symbols;
    for (int i = 0; i < 1000; ++i)
        symbols += "<sym_star>*</sym>";
    // 1000 tags give 1000 entries, but the lookup must run only once, so a repeated tag reuses the
    // first result.
    const auto chars = ApplyMarkup(DecodeUtf8(symbols), [&](const std::string&) {
        ++reads;
        return picture;
    });
    EXPECT_EQ(chars.size(), 1000u);
    EXPECT_EQ(reads, 1);
}

// Line feeds put into a long text move only the line they go into; the
// result is the same as for a short one.
TEST(TextLayoutTest, LongTextsWrapLikeShortOnes) {
    // Each 7-letter word splits 5 + 2 at limit 45, and each space between words becomes a line
    // feed: 20000 words give 40000 lines, none wider than 50.
    std::string words, expected;
    for (int i = 0; i < 20000; ++i) {
        words += (i ? " " : "") + std::string("aaaaaaa");
        expected += (i ? "|" : "") + std::string("aaaaa|aa");
    }
    auto chars = Chars(words);
    const qV_TextLines lines = LayoutText(chars, 45, true, false, false);
    EXPECT_EQ(Shown(chars), expected);
    EXPECT_EQ(lines.count, 40000);
    EXPECT_EQ(lines.maxWidth, 50);
}

// A real CJK face: every ideograph and kana is one em wide, so with font
// size 20 and maxwidth 80 (limit 70) three fit on a line.
TEST(TextLayoutTest, JapaneseRulesWithACjkFace) {
    auto font = MakeIpaFont();
    ASSERT_TRUE(font) << kIpaGothic;
    qV_TextStyle style;
    struct Case {
        std::string text;
        std::string lines;
    } cases[] = {
        {"ああああ。", "あああ|あ。"},
        {"ああ「ああ」", "ああ|「ああ」|"}, // the closing bracket stays: the line is overfull
        {"日本語の文章です。「かぎ」も。", "日本語|の文章|です。|「かぎ」|も。"},
    };
    for (const Case& c : cases) {
        std::vector<qV_TextChar> chars;
        qV_TextLines lines;
        // Uses maxwidth 80 and the default style, with the fifth flag set as in the Japanese
        // WrapCases.
        ASSERT_TRUE(font->LayoutChars(c.text, 80, style, false, true, chars, lines));
        EXPECT_EQ(Shown(chars), c.lines) << c.text;
        for (size_t i = 0; i < chars.size(); ++i) {
            // Only inserted line feeds are checked: the character before must be allowed to end a
            // line, and the character after must be allowed to start one.
            if (chars[i].code != '\n') continue;
            if (i > 0) {
                EXPECT_FALSE(MayNotEndLine(chars[i - 1].code)) << c.text;
            }
            if (i + 1 < chars.size()) {
                EXPECT_FALSE(MayNotStartLine(chars[i + 1].code)) << c.text;
            }
        }
    }
}

TEST(TextLayoutTest, KerningNarrowsPairsWhereTheFaceHasIt) {
    auto font = MakeDejaVuFont();
    ASSERT_TRUE(font);
    if (!font->HasKerning(0)) GTEST_SKIP() << "this DejaVu build carries no kerning table";
    qV_TextStyle style;
    style.fontsize = 40;
    std::vector<qV_TextChar> pair, single;
    qV_TextLines lines;
    ASSERT_TRUE(font->LayoutChars("AV", -1, style, false, false, pair, lines));
    ASSERT_TRUE(font->LayoutChars("A", -1, style, false, false, single, lines));
    // Compares the layout's advance for A when V follows against A on its own at size 40.
    EXPECT_LT(pair[0].advance, single[0].advance) << "A is pulled towards V";
}

} // namespace
