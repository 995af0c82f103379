/*
 * Checks qV_JsonParser::Parse on text copied into a buffer of exactly its size. Numbers land in
 * the narrowest of Int, Long, Float or Double, string escapes decode to UTF-8, and objects and
 * arrays become tables and arrays. Malformed input returns nullptr after logging reports in the
 * form Report builds. The fixture's LogCapture collects those lines, so successful cases also
 * check that nothing was logged. Further tests cover the 512-level nesting limit and check that
 * every prefix of a valid document fails.
 */
#include "engine/data/qV_JsonParser.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The syntax and bad-unicode messages also appear as the second report of some two-line errors.
const std::string kPrefix = "Error. qV_JsonParser : ";
const std::string kSyntax = kPrefix + "Syntax error: value, object or array expected";
const std::string kBadUnicode = kPrefix + "Bad unicode sequence in string";

// Pos is the offset just past the reported token. In "[12a]" the token "a" sits at offset 3, so
// Pos is 4; an empty token at the end reports the text length.
std::string Report(const std::string& message, int pos, const std::string& token) {
    return message + " Pos: " + std::to_string(pos) + " Error token: " + token;
}

class JsonParserTest : public ::testing::Test {
  protected:
    // Parses from a buffer of exactly the text's size, so a read past the
    // end shows up under the address sanitizer.
    qV_DataPtr Parse(const std::string& text) {
        auto buffer = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), buffer.get());
        // The string_view carries the length, so the parser must stop by size instead of at a
        // terminator.
        return qV_JsonParser().Parse(std::string_view(buffer.get(), text.size()));
    }

    // A fresh capture for each test, since gtest builds the fixture anew for every TEST_F.
    LogCapture log;
};

// Only one of asLong or asDouble is compared for a row, depending on its kind.
struct NumberCase {
    const char* text;
    int32_t kind;
    int64_t asLong;  // for Int and Long
    double asDouble; // for Float and Double
};

} // namespace

TEST_F(JsonParserTest, NumbersMapToTheNarrowestKind) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Integers that fit int32 are Int, others Long: 2147483647 is Int, 2147483648 is Long, and
    // 18446744073709551615 wraps to -1, an Int. For reals, 1.5 is Float while -1.5, -.5 and 0.0
    // are Double. Each pair of long literals differs only in late digits yet switches kind, so the
    // Float boundary is checked from both sides.
    const NumberCase cases[] = {
        {"0", Data_Int, 0, 0},
        {"-0", Data_Int, 0, 0},
        {"-", Data_Int, 0, 0}, // a lone minus is the integer 0
        {"2147483647", Data_Int, 2147483647, 0},
        {"2147483648", Data_Long, 2147483648, 0},
        {"-2147483648", Data_Int, -2147483648LL, 0},
        {"-2147483649", Data_Long, -2147483649LL, 0},
        {"4294967296", Data_Long, 4294967296, 0},
        {"9223372036854775807", Data_Long, std::numeric_limits<int64_t>::max(), 0},
        {"-9223372036854775808", Data_Long, std::numeric_limits<int64_t>::min(), 0},
        // Overlong integers wrap modulo 2^64.
        {"18446744073709551615", Data_Int, -1, 0},
        {"18446744073709551616", Data_Int, 0, 0},
        {"18446744078004518913", Data_Long, 4294967297, 0}, // 2^64 + 2^32 + 1
        {"1.5", Data_Float, 0, 1.5},
        {"-1.5", Data_Double, 0, -1.5},
        {"0.0", Data_Double, 0, 0},
        {"1e39", Data_Double, 0, 1e39},
        {"1E2", Data_Float, 0, 100},
        {"1e+2", Data_Float, 0, 100},
        {"25e-1", Data_Float, 0, 2.5},
        {"1-2", Data_Float, 0, 1}, // real because of the inner minus; reads as 1
        {"1e", Data_Float, 0, 1},  // parsing stops before the bare exponent
        {"1.", Data_Float, 0, 1},
        {"-.5", Data_Double, 0, -0.5},
        {"3.4028234663852886e38", Data_Float, 0, 3.4028234663852886e38},
        {"3.4028234663852890e38", Data_Double, 0, 3.4028234663852890e38},
        {"1.1754943508222875e-38", Data_Float, 0, 1.1754943508222875e-38},
        {"1.1754943508222870e-38", Data_Double, 0, 1.1754943508222870e-38},
        {"1e999", Data_Double, 0, inf},
        {"-1e999", Data_Double, 0, -inf},
        {"1e-999", Data_Double, 0, 0},
        {"123]", Data_Int, 123, 0}, // text after the value is ignored
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        const qV_DataPtr v = Parse(c.text);
        ASSERT_NE(v, nullptr);
        // Comparing names instead of tags prints readable kinds when a row fails.
        EXPECT_STREQ(KindName(v->GetKind()), KindName(c.kind));
        if (c.kind == Data_Int || c.kind == Data_Long) {
            EXPECT_EQ(v->GetLong(), c.asLong);
        } else if (c.kind == Data_Float) {
            // Float rows compare against the expected value rounded to float, since that is what
            // the value holds.
            EXPECT_EQ(v->GetFloat(), static_cast<float>(c.asDouble));
        } else {
            EXPECT_EQ(v->GetDouble(), c.asDouble);
        }
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(JsonParserTest, HugeNumbersStayDefined) {
    // Thousands of digits: the integer wraps, the real saturates to infinity.
    const qV_DataPtr integer = Parse(std::string(5000, '9'));
    ASSERT_NE(integer, nullptr);
    // The wrapped result's size decides which integer kind comes out, so either is accepted.
    EXPECT_TRUE(integer->GetKind() == Data_Int || integer->GetKind() == Data_Long);
    const qV_DataPtr real = Parse(std::string(5000, '9') + ".5");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->GetKind(), Data_Double);
    EXPECT_EQ(real->GetDouble(), std::numeric_limits<double>::infinity());
    // A 1 after 5000 zeros underflows to 0 instead of failing.
    const qV_DataPtr tiny = Parse("0." + std::string(5000, '0') + "1");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->GetDouble(), 0.0);
    // An exponent too long for any integer still yields infinity, not an error.
    const qV_DataPtr exponent = Parse("1e99999999999999999999999");
    ASSERT_NE(exponent, nullptr);
    EXPECT_EQ(exponent->GetDouble(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(JsonParserTest, StringsDecodeEscapesToUtf8) {
    const std::pair<const char*, std::string> cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("x\uD83D\uDE00y")", "x\xF0\x9F\x98\x80y"},
        {R"("\uDC00")", "\xED\xB0\x80"},           // a lone second half is kept as is
        {R"("\uD83D\u0041")", "\xF0\x9F\x91\x81"}, // the second half is not checked
        {R"("\u0000")", std::string(1, '\0')},
        {"\"raw\ttab\x01\"", "raw\ttab\x01"}, // control bytes are copied
        {"\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const qV_DataPtr v = Parse(text);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetKind(), Data_String);
        EXPECT_EQ(v->GetString(), expected);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(JsonParserTest, ObjectsAndArrays) {
    const qV_DataPtr root = Parse(R"( {"list": [1, 2.5, "s", true, false, null, {"k": []}],
        "obj": {}, "b": {"x": 1, "x": "again"}, "\u0041": 0 } trailing text)");
    ASSERT_NE(root, nullptr);
    const qV_DataTable* table = root->AsTable();
    ASSERT_NE(table, nullptr);
    std::string keys;
    for (const auto& [key, value] : *table)
        keys += key + ",";
    EXPECT_EQ(keys, "A,b,list,obj,");

    const qV_DataArray* list = root->Get("list")->AsArray();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 7u);
    // The JSON null becomes a Data_Null element, not an absent slot.
    const int32_t kinds[] = {Data_Int, Data_Float, Data_String, Data_Bool, Data_Bool, Data_Null, Data_Table};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(list->GetAt(i)->GetKind(), kinds[i]) << i;
    EXPECT_TRUE(list->GetAt(3)->GetBool());
    EXPECT_FALSE(list->GetAt(4)->GetBool());
    EXPECT_EQ(list->GetAt(6)->Get("k")->AsArray()->Size(), 0u);
    EXPECT_EQ(root->Get("obj")->AsTable()->Size(), 0u);
    // A repeated member name replaces the earlier member.
    ASSERT_EQ(root->Get("b")->AsTable()->Size(), 1u);
    EXPECT_EQ(root->Get("b")->Get("x")->GetString(), "again");

    const qV_DataPtr emptyArray = Parse("[ \t\r\n ]");
    ASSERT_NE(emptyArray, nullptr);
    EXPECT_EQ(emptyArray->AsArray()->Size(), 0u);
    const qV_DataPtr emptyObject = Parse("{}");
    ASSERT_NE(emptyObject, nullptr);
    EXPECT_EQ(emptyObject->AsTable()->Size(), 0u);
    const qV_DataPtr null = Parse(" null");
    ASSERT_NE(null, nullptr); // the JSON null is a value, not a failure
    EXPECT_EQ(null->GetKind(), Data_Null);
    EXPECT_TRUE(log.Lines().empty());
}

// Most failures log one report. Unicode escape errors add the generic bad-unicode line, and
// comments add a syntax line, giving two lines each.
TEST_F(JsonParserTest, ErrorsLogOneReportAndYieldNull) {
    const std::string bom = "\xEF\xBB\xBF";
    // In {"a":1 "b":2} the quoted token "b" spans offsets 7 to 9, so Pos is 10. A leading
    // byte-order mark is not skipped and fails on its first byte. An unterminated string is quoted
    // whole, up to the end of the text.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {Report(kSyntax, 0, "")}},
        {"   ", {Report(kSyntax, 3, "")}},
        {"[1,]", {Report(kSyntax, 4, "]")}},
        {R"({"a":1,})", {Report(kPrefix + "Missing '}' or object member name", 8, "}")}},
        {"{", {Report(kPrefix + "Missing '}' or object member name", 1, "")}},
        {"{1:2}", {Report(kPrefix + "Missing '}' or object member name", 2, "1")}},
        {R"({"a" 1})", {Report(kPrefix + "Missing ':' after object member name", 6, "1")}},
        {R"({"a":})", {Report(kSyntax, 6, "}")}},
        {R"({"a":1 "b":2})", {Report(kPrefix + "Missing ',' or '}' in object declaration", 10, "\"b\"")}},
        {"[1 2]", {Report(kPrefix + "Missing ',' or ']' in array declaration", 4, "2")}},
        {"[12a]", {Report(kPrefix + "Missing ',' or ']' in array declaration", 4, "a")}},
        {"[", {Report(kSyntax, 1, "")}},
        {"[1", {Report(kPrefix + "Missing ',' or ']' in array declaration", 2, "")}},
        {"]", {Report(kSyntax, 1, "]")}},
        {"+1", {Report(kSyntax, 1, "+")}},
        {"tru", {Report(kSyntax, 1, "t")}},
        {"nulL", {Report(kSyntax, 1, "n")}},
        {"[falsy]", {Report(kSyntax, 2, "f")}},
        {bom + "{}", {Report(kSyntax, 1, "\xEF")}},
        {R"(["abc)", {Report(kSyntax, 5, "\"abc")}},
        {R"("abc\")", {Report(kSyntax, 6, R"("abc\")")}},
        {"--1", {Report(kPrefix + "string is not a number", 3, "--1")}},
        {"[-e5]", {Report(kPrefix + "string is not a number", 4, "-e5")}},
        {"// note\n{}", {Report(kPrefix + "Comments are not compatible", 1, "/"), Report(kSyntax, 1, "/")}},
        {R"({"a": /* x */ 1})",
         {Report(kPrefix + "Comments are not compatible", 7, "/"), Report(kSyntax, 7, "/")}},
        {R"(["a\x"])", {Report(kPrefix + "Bad escape sequence in string", 6, R"("a\x")")}},
        {R"({"a\q":1})", {Report(kPrefix + "Bad escape sequence in string", 6, R"("a\q")")}},
        {R"("\u12")",
         {Report(kPrefix + "Bad unicode escape sequence in string: four digits expected", 6, R"("\u12")"),
          Report(kBadUnicode, 6, R"("\u12")")}},
        {R"("\u12G4")",
         {Report(kPrefix + "Bad unicode escape sequence in string: hexadecimal digit expected", 8,
                 R"("\u12G4")"),
          Report(kBadUnicode, 8, R"("\u12G4")")}},
        {R"("\uD83D")",
         {Report(kPrefix + "additional six characters expected to parse unicode surrogate pair", 8,
                 R"("\uD83D")"),
          Report(kBadUnicode, 8, R"("\uD83D")")}},
        {R"("\uD83Dabcdef")",
         {Report(kPrefix + "expecting another \\u token to begin the second half of a unicode surrogate pair",
                 14, R"("\uD83Dabcdef")"),
          Report(kBadUnicode, 14, R"("\uD83Dabcdef")")}},
        {R"("\uD83D\uZZZZ")",
         {Report(kPrefix + "Bad unicode escape sequence in string: hexadecimal digit expected", 14,
                 R"("\uD83D\uZZZZ")"),
          Report(kBadUnicode, 14, R"("\uD83D\uZZZZ")")}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        log.Clear();
        EXPECT_EQ(Parse(text), nullptr);
        EXPECT_EQ(log.Lines(), lines);
    }
}

TEST_F(JsonParserTest, ReportQuotesAtMost500BytesOfTheToken) {
    // The token starts after "[" at offset 1 and spans 602 bytes, so Pos is 603, but the report
    // quotes only its first 500.
    const std::string token = "--" + std::string(600, '1');
    EXPECT_EQ(Parse("[" + token + "]"), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               Report(kPrefix + "string is not a number", 603, token.substr(0, 500))});
}

namespace {
// Wraps inner in depth copies of open before it and depth copies of close after it.
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}
} // namespace

TEST_F(JsonParserTest, NestingIsLimitedTo512Levels) {
    const std::string tooDeep = kPrefix + "Nesting too deep: more than 512 levels of objects and arrays";

    // 512 nested arrays parse, and following GetAt(0) 512 times reaches the 7.
    const qV_DataPtr deepest = Parse(Nested(512, "[", "7", "]"));
    ASSERT_NE(deepest, nullptr);
    const qV_Data* v = deepest.get();
    for (int i = 0; i < 512; ++i) {
        ASSERT_NE(v->AsArray(), nullptr) << i;
        v = v->GetAt(0);
    }
    EXPECT_EQ(v->GetInt(), 7);
    EXPECT_NE(Parse(Nested(512, R"({"a":)", "7", "}")), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // The 513th "[" sits at offset 512, so Pos is 513.
    EXPECT_EQ(Parse(Nested(513, "[", "", "]")), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{Report(tooDeep, 513, "[")});
    log.Clear();
    // Each object opener is five bytes. 300 arrays plus 212 objects make 512 levels, so the
    // failing "{" starts at offset 300 + 212 * 5 and Pos adds 1.
    EXPECT_EQ(Parse(Nested(300, "[", Nested(300, R"({"k":)", "1", "}"), "]")), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{Report(tooDeep, 300 + 212 * 5 + 1, "{")});
    log.Clear();
    // Unclosed brackets still fail at the depth limit, before the end of input, with the same
    // report as balanced ones.
    EXPECT_EQ(Parse(std::string(100000, '[')), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{Report(tooDeep, 513, "[")});
    log.Clear();
    EXPECT_EQ(Parse(Nested(100000, "[", "", "]")), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(JsonParserTest, EveryTruncationFailsCleanly) {
    const std::string document =
        R"({"name": "Quovix \u00e9\uD83D\uDE00", "list": [1, -2.5e3, true, false, null],
        "nested": {"deep": [[{}], []], "n": -2147483649}, "esc": "a\"b\\c"})";
    ASSERT_NE(Parse(document), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    // Each proper prefix, starting with the empty text, goes into its own exact-size buffer, so a
    // read past the cut would show under the sanitizer. The upper bound of two lines allows for
    // the paired reports of the error kinds that log two.
    for (size_t length = 0; length < document.size(); ++length) {
        SCOPED_TRACE(length);
        log.Clear();
        EXPECT_EQ(Parse(document.substr(0, length)), nullptr);
        EXPECT_GE(log.Lines().size(), 1u);
        EXPECT_LE(log.Lines().size(), 2u);
    }
}
