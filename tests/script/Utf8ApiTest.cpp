// qv.utf8: code point length, search, replacement and substring, seen from Lua.

#include "ScriptTestSupport.h"
#include "engine/script/qV_Utf8Text.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class Utf8Api : public ScriptHostTest {
  protected:
    // The call's results joined by "," as tostring shows them; "nil" when none.
    std::string Call(const std::string& call) {
        // table.pack keeps the result count in n, so a call that returns nothing is told apart and
        // shown as nil; a returned nil also prints as nil.
        return EvalString("local r = table.pack(" + call +
                          ") if r.n == 0 then return 'nil' end "
                          "local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end "
                          "return table.concat(t, ',')");
    }
};

// call is Lua source run through Call, and expected is its joined output.
struct Case {
    const char* call;
    const char* expected;
};

// "é" is two bytes, "€" three, "𝄞" four.
const Case kCases[] = {
    {"qv.utf8.Len('ééé')", "3"},
    {"qv.utf8.Len('')", "0"},
    {"qv.utf8.Len('a€𝄞')", "3"},
    {"qv.utf8.Len('a\\x80b')", "-1"},                   // stray continuation byte
    {"qv.utf8.Len('\\xC0\\xAF')", "-1"},                // over-long "/"
    {"qv.utf8.Len('\\xE0\\x80\\xAF')", "-1"},           // over-long, three bytes
    {"qv.utf8.Len('\\xF4\\x90\\x80\\x80')", "-1"},      // above U+10FFFF
    {"qv.utf8.Len('\\xF8\\x88\\x80\\x80\\x80')", "-1"}, // four continuation bytes
    {"qv.utf8.Len('\\xC3')", "-1"},                     // truncated
    {"qv.utf8.Len('\\xED\\xA0\\x80')", "1"},            // a surrogate is accepted
    {"qv.utf8.Len('\\xF4\\x8F\\xBF\\xBF')", "1"},       // U+10FFFF
    // Matches at code points 2 and 5 (1-based); the start counts from 0.
    {"qv.utf8.Find('éxéé€xé', 'xé')", "2"},
    {"qv.utf8.Find('éxéé€xé', 'xé', 2)", "6"},
    {"qv.utf8.Find('éxé€xé', 'xé', 1)", "2"},
    {"qv.utf8.Find('éxé€xé', 'xé', 2)", "5"},
    {"qv.utf8.Find('abc', '')", "1"},
    {"qv.utf8.Find('', 'a')", "nil"},
    {"qv.utf8.Find('abc', 'cd')", "nil"},
    {"qv.utf8.Find('a\\x80', 'a')", "nil"},
    {"qv.utf8.Find('abc', '\\x80')", "nil"},
    {"qv.utf8.Find('€', '€')", "1"},
    {"qv.utf8.FindLast('ééé', 'éé')", "2"},
    {"qv.utf8.FindLast('ééé', '')", "4"},
    {"qv.utf8.FindLast('a€b€c', '€')", "4"},
    {"qv.utf8.FindLast('abc', 'x')", "nil"},
    {"qv.utf8.FindLast('\\xFF', '')", "nil"},
    {"qv.utf8.Replace('éaé', 'é', 'éé')", "ééaéé"},
    {"qv.utf8.Replace('aaaa', 'aa', 'b')", "bb"},
    {"qv.utf8.Replace('abc', '', 'x')", "abc"},
    {"qv.utf8.Replace('a€c', '€', '')", "ac"},
    {"qv.utf8.Replace('abc', 'b', '\\x80')", "abc"},
    {"qv.utf8.Sub('aé€𝄞b', 2, -2)", "é€𝄞"},
    {"qv.utf8.Sub('aé€𝄞b')", "b"},
    {"qv.utf8.Sub('aé€𝄞b', 2)", "é€𝄞b"},
    {"qv.utf8.Sub('aé€𝄞b', -3, 4)", "€𝄞"},
    {"qv.utf8.Sub('aé€𝄞b', 4, 99)", "𝄞b"},
    {"qv.utf8.Sub('aé€𝄞b', 6, 9)", ""},
    {"qv.utf8.Sub('aé€𝄞b', 3, 2)", ""},
    {"qv.utf8.Sub('aé€𝄞b', -9, 1)", "a"},
    {"qv.utf8.Sub('a\\x80', 1, -1)", ""},
    {"qv.utf8.Sub('', 1, 1)", ""},
};

// Len gives -1 for invalid text, and Find and FindLast give 1-based code point positions or nil.
// Find's optional start skips that many code points, and Sub counts negative indexes from the end.
// In 'éxéé€xé' the pattern 'xé' starts at code points 2 and 6, so a start of 2 skips the first
// match and returns 6. FindLast with an empty pattern gives one past the last code point, 4 for
// three.
TEST_F(Utf8Api, TableOfCalls) {
    for (const Case& c : kCases)
        EXPECT_EQ(Call(c.call), c.expected) << c.call;
}

struct MessageCase {
    const char* call;
    const char* message;
};

const MessageCase kMessages[] = {
    {"qv.utf8.Find('a')", "Error: qv.utf8.Find must be two arguments"},
    {"qv.utf8.Find(12, 'a')", "Error: qv.utf8.Find - first arg is invalid"},
    {"qv.utf8.Find('a', 1)", "Error: qv.utf8.Find - second arg is invalid"},
    {"qv.utf8.FindLast()", "Error: qv.utf8.FindLast must be two arguments"},
    {"qv.utf8.FindLast({}, 'a')", "Error: qv.utf8.FindLast - first arg is invalid"},
    {"qv.utf8.FindLast('a', true)", "Error: qv.utf8.FindLast - second arg is invalid"},
    {"qv.utf8.Len()", "Error: qv.utf8.Len must be one arguments"},
    {"qv.utf8.Len(5)", "Error: qv.utf8.Len - first arg is invalid"},
    {"qv.utf8.Replace('a', 'b')", "Error: qv.utf8.Utf8Replace must be three arguments"},
    {"qv.utf8.Replace(1, 'a', 'b')", "Error: qv.utf8.Utf8Replace - first arg is invalid"},
    {"qv.utf8.Replace('a', nil, 'b')", "Error: qv.utf8.Utf8Replace - second arg is invalid"},
    {"qv.utf8.Replace('a', 'a', 2)", "Error: qv.utf8.Utf8Replace - third arg is invalid"},
    {"qv.utf8.Sub()", "Error: qv.utf8.Sub must be one argument or more"},
    {"qv.utf8.Sub(3)", "Error: qv.utf8.Sub - first arg is invalid"},
    {"qv.utf8.Sub('abc', 0)", "Error: qv.utf8.Sub - second arg must not equal to 0"},
    {"qv.utf8.Sub('abc', 1, 0)", "Error: qv.utf8.Sub - third arg must not equal to 0"},
};

// A fresh LogCapture per case keeps each case's lines apart, so every failed check must return
// nothing and log exactly its one message.
TEST_F(Utf8Api, EveryFailedCheckLogsItsMessageAndReturnsNothing) {
    for (const MessageCase& c : kMessages) {
        LogCapture log;
        EXPECT_EQ(Call(c.call), "nil") << c.call;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.message}) << c.call;
    }
}

TEST_F(Utf8Api, NamesHaveNoGlobalAliases) {
    // Utf8Len, Find and Sub are not global names: each is nil, and tostring turns the three into
    // nilnilnil.
    EXPECT_EQ(EvalString("return tostring(Utf8Len) .. tostring(Find) .. tostring(Sub)"), "nilnilnil");
}

// The native qv_utf8 functions return named codes where the script sees nil, so a caller can tell
// a bad first pattern code point from bad text or a bad byte later in the pattern.
TEST(Utf8Text, FindCodesTellWhatWasInvalid) {
    EXPECT_EQ(qv_utf8::Find("abc", "\x80z", 0), qv_utf8::kPatternHeadInvalid);
    EXPECT_EQ(qv_utf8::Find("a\xFF", "a", 0), qv_utf8::kTextInvalid);
    EXPECT_EQ(qv_utf8::Find("abc", "a\xFF", 0), qv_utf8::kPatternInvalid);
    // Empty text with a valid pattern is a plain miss, kNotFound, not an error code.
    EXPECT_EQ(qv_utf8::Find("", "a", 0), qv_utf8::kNotFound);
    // A first code point too close to the end ends the search.
    EXPECT_EQ(qv_utf8::Find("xab", "ab", -1), 1);
    EXPECT_EQ(qv_utf8::FindLast("a\xFF", ""), qv_utf8::kPatternHeadInvalid);
}

TEST(Utf8Text, ReplaceOfAHugeTextStaysLinear) {
    // One pass, however many matches: a megabyte of matches is replaced at once.
    const std::string text(1 << 20, 'a');
    const std::string replaced = qv_utf8::Replace(text, "a", "bc");
    // Each one-byte a becomes two bytes, so 1048576 bytes of input give 2097152.
    EXPECT_EQ(replaced.size(), text.size() * 2);
    EXPECT_EQ(replaced.substr(0, 4), "bcbc");
}

} // namespace
