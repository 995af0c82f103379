// The engine's own pattern matcher against Lua's: the same answers, captures
// and error texts for the same calls, and a step budget Lua's does not have.

#include "engine/script/qV_PatternMatch.h"
#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every call's results (or its error) as one line of text, in both states.
constexpr char kSerialize[] = R"(
local function line(ok, ...)
  local out = { ok and "ok" or "error" }
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    out[#out + 1] = type(v) .. ":" .. tostring(v)
  end
  return table.concat(out, "|")
end
function probe(code) return line(pcall(load("return " .. code))) end
function probeAll(code)
  return line(pcall(function()
    local seen = {}
    for a, b, c in load("return " .. code)() do
      seen[#seen + 1] = tostring(a) .. "," .. tostring(b) .. "," .. tostring(c)
    end
    return table.concat(seen, ";")
  end))
end
)";

// Keeps a second, stock Lua state in `reference` beside the host's state, and defines the
// kSerialize helpers in both, so that every probe gives one string that can be compared directly.
class PatternMatchTest : public ScriptHostTest {
  protected:
    PatternMatchTest() {
        reference = luaL_newstate();
        // luaL_openlibs loads the standard string library into the reference state, so
        // `string.find` and the other calls there are Lua's own.
        luaL_openlibs(reference);
        // Loaded under the name the host gives it, so that positions in
        // error texts read the same.
        EXPECT_EQ(luaL_loadbuffer(reference, kSerialize, sizeof kSerialize - 1, "=script"), LUA_OK);
        // Running the chunk with no arguments and no results only defines the globals `probe` and
        // `probeAll`.
        EXPECT_EQ(lua_pcall(reference, 0, 0, 0), LUA_OK);
    }
    // Each test builds its own reference state in the constructor, and this closes it.
    ~PatternMatchTest() override { lua_close(reference); }
    void SetUp() override {
        ScriptHostTest::SetUp();
        // The host receives the same helpers; ASSERT stops the test here, because every later
        // comparison calls them.
        ASSERT_TRUE(hub->RunString(kSerialize));
    }

    // `function` is "probe" (the call's results) or "probeAll" (every value
    // of an iterator): Lua's answer and ours.
    std::pair<std::string, std::string> Both(const char* function, const std::string& code) {
        // Pushes the helper, then the code as its one argument; a `pcall` with 1 argument and 1
        // result returns the serialized line.
        lua_getglobal(reference, function);
        lua_pushlstring(reference, code.data(), code.size());
        // "(failed)" remains only if the helper itself raises; errors from the probed call are
        // caught inside it by its own pcall.
        std::string theirs = "(failed)";
        if (lua_pcall(reference, 1, 1, 0) == LUA_OK) theirs = lua_tostring(reference, -1);
        // Empties the reference stack after each call, so it does not grow over the many probes of
        // one test.
        lua_settop(reference, 0);
        std::string escaped;
        // The code goes into a single-quoted Lua literal, so each backslash and single quote is
        // escaped. This lets the host read back the same text: `"a\0b"` becomes `"a\\0b"` in the
        // literal, decodes to `"a\0b"` again, and only then does `load` turn `\0` into a byte.
        for (char c : code) {
            if (c == '\\' || c == '\'') escaped += '\\';
            escaped += c;
        }
        // For "probe" this runs `return probe('…')` in the host, and the result is the line from
        // its matcher.
        const std::string ours = EvalString(std::string("return ") + function + "('" + escaped + "')");
        return {theirs, ours};
    }

    lua_State* reference = nullptr;
};

// Each entry is an expression to which `probe` prepends "return". Results, their types and error
// texts must match Lua's exactly, so even a differing error message fails the test.
TEST_F(PatternMatchTest, AnswersAsLuaDoes) {
    const char* calls[] = {
        // find: plain text, patterns, anchors, positions and init
        R"~(string.find("hello world", "o"))~",
        R"~(string.find("hello world", "l+"))~",
        R"~(string.find("hello world", "o", 6))~",
        R"~(string.find("hello world", "o", -3))~",
        R"~(string.find("hello world", "o", -100))~",
        R"~(string.find("hello world", "o", 100))~",
        R"~(string.find("hello world", "", 12))~",
        R"~(string.find("hello world", "", 13))~",
        R"~(string.find("a.b", ".", 1, true))~",
        R"~(string.find("a+b", "a+b"))~",
        R"~(string.find("a+b", "a%+b"))~",
        R"~(string.find("hello", "^h"))~",
        R"~(string.find("hello", "^e"))~",
        R"~(string.find("hello", "o$"))~",
        R"~(string.find("he$llo", "$l"))~",
        R"~(string.find("hello", "()ll()"))~",
        R"~(string.find("hello", "(l)(l)"))~",
        R"~(string.find("a\0b", "\0"))~",
        R"~(string.find("a\0b", "%z"))~",
        R"~(string.find("abc", ""))~",
        R"~(string.find("", ""))~",
        // match: classes, sets, quantifiers, captures, balance, frontier, back references
        R"~(string.match("  trim me  ", "^%s*(.-)%s*$"))~",
        R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
        R"~(string.match("THE (quick) fox", "%((%a+)%)"))~",
        R"~(string.match("f(a(b)c)d", "%b()"))~",
        R"~(string.match("f(a(b)c", "%b()"))~",
        R"~(string.match("THE (quick) fox", "%f[%a]%a+", 5))~",
        R"~(string.match("hello", "[^aeiou]+"))~",
        R"~(string.match("a]b", "[]]"))~",
        R"~(string.match("a-b", "[a-]+"))~",
        R"~(string.match("x^y", "[%^y]+"))~",
        R"~(string.match("abc", ".-b"))~",
        R"~(string.match("aaa", "a-"))~",
        R"~(string.match("aaab", "a*b"))~",
        R"~(string.match("aaab", "a+b"))~",
        R"~(string.match("b", "a?b"))~",
        R"~(string.match("abab", "(ab)%1"))~",
        R"~(string.match("abcabc", "(a)(b)(c)%3"))~",
        R"~(string.match("abc", "((a)(b))"))~",
        R"~(string.match("", ".*"))~",
        R"~(string.match("tab\there", "%c"))~",
        R"~(string.match("0x1F!", "%x+", 3))~",
        R"~(string.match("CaseTEST", "%u+"))~",
        R"~(string.match("a1_ b", "%W"))~",
        R"~(string.match("\200\255", "[\128-\255]+"))~",
        R"~(string.match("[x]", "%[(.)%]"))~",
        R"~(string.match("x = 5", "()=()"))~",
        R"~(string.match("THE END", "%f[%z]"))~",
        R"~(string.match("word", "%f[%w]%w+%f[%W]"))~",
        // errors
        R"~(string.find("abc", "%"))~",
        R"~(string.find("abc", "[a"))~",
        R"~(string.find("abc", "[]"))~",
        R"~(string.find("abc", "(a"))~",
        R"~(string.find("abc", "a)"))~",
        R"~(string.find("abc", "%1"))~",
        R"~(string.find("abc", "(a)%2"))~",
        R"~(string.find("abc", "%f"))~",
        R"~(string.find("abc", "%bx"))~",
        R"~(string.find("abc", "(()"))~",
        R"~(string.find("aaaa", ("(a)"):rep(33)))~",
        R"~(string.find(("a"):rep(300), ("a?"):rep(250)))~",
        R"~(string.match("abc", "(a%1)"))~",
        // gsub: strings with captures, functions, tables, counts, anchors
        R"~(string.gsub("hello world", "o", "0"))~",
        R"~(string.gsub("hello world", "(%w+)", "<%1>"))~",
        R"~(string.gsub("hello world", "%w+", "%0 %0", 1))~",
        R"~(string.gsub("hello", "", "-"))~",
        R"~(string.gsub("hello hello", "^hello", "X"))~",
        R"~(string.gsub("abc", "%w", "%%"))~",
        R"~(string.gsub("abc", "%w", "%2"))~",
        R"~(string.gsub("abc", "%w", "x%"))~",
        R"~(string.gsub("abc", "%w", "%a"))~",
        R"~(string.gsub("abc", "()", "%1"))~",
        R"~(string.gsub("abc", "%w", function(c) return c:upper() .. "." end))~",
        R"~(string.gsub("abc", "%w", function(c) if c == "b" then return false end return 7 end))~",
        R"~(string.gsub("abc", "%w", function() return {} end))~",
        R"~(string.gsub("$name is $age", "%$(%w+)", { name = "Ada", age = 36 }))~",
        R"~(string.gsub("abc", "%w", {}))~",
        R"~(string.gsub("abc", "b", 5))~",
        R"~(string.gsub("abc", "b", true))~",
        R"~(string.gsub("abc", "b", "x", 0))~",
        R"~(string.gsub("abc", "x*", "-"))~",
        R"~(string.gsub("a,b,,c", ",", ";"))~",
        R"~(("x"):rep(3):gsub("x", "yy"))~",
    };
    // The call text is streamed into a failure, so the message names the expression that differs.
    for (const char* call : calls) {
        const auto [theirs, ours] = Both("probe", call);
        EXPECT_EQ(ours, theirs) << call;
    }
}

// `probeAll` loops over the iterator that the expression returns and records three values per
// step. For example, "k=v, a=b" with two captures gives "k,v,nil;a,b,nil". An error while
// iterating, as with the "%" pattern, appears as an "error|…" line.
TEST_F(PatternMatchTest, IteratesAsLuaDoes) {
    const char* calls[] = {
        R"~(string.gmatch("hello world from lua", "%a+"))~",
        R"~(string.gmatch("k=v, a=b", "(%w+)=(%w+)"))~",
        R"~(string.gmatch("abc", "x*"))~",
        R"~(string.gmatch("aaa", "a-"))~",
        R"~(string.gmatch("^a^a", "^a"))~",
        R"~(string.gmatch("one two", "()(%a+)()"))~",
        R"~(string.gmatch("", ".*"))~",
        R"~(string.gmatch("abc", "%"))~",
    };
    for (const char* call : calls) {
        const auto [theirs, ours] = Both("probeAll", call);
        EXPECT_EQ(ours, theirs) << call;
    }
}

// Both calls use thirty `a*` before a `b` that never occurs, so the matcher runs out of steps.
// `err` comes from the `find` call only, so the expected text names string.find.
TEST_F(PatternMatchTest, BacktrackingGivesUpWithOneLogLine) {
    // Lua's own matcher needs about 4^n steps here: with n = 30, ages.
    LogCapture log;
    EXPECT_EQ(EvalString(R"(
        local ok, err = pcall(string.find, ("a"):rep(30), ("a*"):rep(30) .. "b")
        local ok2 = pcall(string.gsub, ("a"):rep(30), ("a*"):rep(30) .. "b", "")
        return tostring(ok) .. tostring(ok2) .. " " .. err)"),
              "falsefalse string.find gave up: the pattern takes too many steps on this subject");
    // Counts the log lines that contain "gave up after". Two failing calls inside one EvalString
    // must give exactly one such line.
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find("gave up after") != std::string::npos;
    EXPECT_EQ(lines, 1) << "one line per call of the engine";
    EXPECT_TRUE(log.Contains("Error: string.find gave up after ")) << testing::PrintToString(log.Lines());
    // The logged pattern is `("a*"):rep(30) .. "b"`, so its text begins with "a*a*a*".
    EXPECT_TRUE(log.Contains("the pattern 'a*a*a*")) << testing::PrintToString(log.Lines());
    // Linear work on a long subject stays within the budget.
    EXPECT_EQ(
        hub->Evaluate("local s = ('ab '):rep(1e6) local n = select(2, s:gsub('%a+', '')) return n")->GetInt(),
        1000000);
}

TEST_F(PatternMatchTest, TheTimeLimitReachesALongMatch) {
    // Within its step budget (the subject is long) but far beyond the time limit.
    hub->SetTimeLimit(0.1);
    LogCapture log;
    // RunString returns false when the call is stopped, and two lines are logged: the stop notice
    // and the time-limit reason.
    EXPECT_FALSE(hub->RunString("string.find(('a'):rep(4e6), ('a*'):rep(6) .. 'b')"));
    EXPECT_TRUE(log.Contains("Error: a script call ran longer than 0.1 s and was stopped."))
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("script stopped: time limit reached"));
}

// Uses the Matcher directly: subject and pattern as pointer and length, a step budget, and
// optionally a stop callback with its context.
TEST(PatternMatcher, CountsItsStepsAndAsksToStop) {
    const std::string subject(20, 'a');
    const std::string pattern = "a*a*a*a*a*b";
    // The budget is 1000 steps. With no `b` in twenty `a`s the backtracking fails, and
    // `stepsTaken` ends at exactly the budget.
    qv_pattern::Matcher few(subject.data(), subject.size(), pattern.data(), pattern.size(), 1000);
    EXPECT_EQ(few.MatchAt(subject.data(), pattern.data()), nullptr);
    EXPECT_EQ(few.failure, qv_pattern::Failure::OutOfSteps);
    EXPECT_EQ(few.stepsTaken, 1000u);

    // `asked` counts how often the stop callback is consulted; the callback gets it back through
    // its context pointer.
    int asked = 0;
    // Returns nullptr to go on and a text to stop. Here the second consultation returns "enough",
    // which becomes `stopReason`.
    auto stop = [](void* context) -> const char* {
        return ++*static_cast<int*>(context) == 2 ? "enough" : nullptr;
    };
    qv_pattern::Matcher stopped(subject.data(), subject.size(), pattern.data(), pattern.size(),
                                uint64_t{1} << 40, stop, &asked);
    EXPECT_EQ(stopped.MatchAt(subject.data(), pattern.data()), nullptr);
    EXPECT_EQ(stopped.failure, qv_pattern::Failure::Stopped);
    EXPECT_STREQ(stopped.stopReason, "enough");
    // The callback is consulted once every kStepsPerCheck steps, so stopping on the second
    // consultation leaves exactly twice that many steps taken.
    EXPECT_EQ(stopped.stepsTaken, 2 * uint64_t{qv_pattern::kStepsPerCheck});

    const std::string text = "key=value";
    const std::string simple = "(%w+)=(%w+)";
    qv_pattern::Matcher plain(text.data(), text.size(), simple.data(), simple.size(), 1000);
    // A match returns the subject position just past it. "(%w+)=(%w+)" consumes all of
    // "key=value", so the result is the end pointer.
    EXPECT_EQ(plain.MatchAt(text.data(), simple.data()), text.data() + text.size());
    EXPECT_EQ(plain.failure, qv_pattern::Failure::None);
    // `level` is the number of open or closed captures, here 2. `captures` is indexed from 0, so
    // `captures[1]` is the second one.
    ASSERT_EQ(plain.level, 2);
    EXPECT_EQ(std::string(plain.captures[1].start, static_cast<size_t>(plain.captures[1].length)), "value");
}

} // namespace
