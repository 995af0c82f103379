// Limits that hold wherever script code runs (handlers of stopped calls,
// error listeners), and copies of script values that stay bounded whatever
// the script hands over.

#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <chrono>
#include <new>
#include <thread>

namespace {

// What the last call of Keep received.
qV_DataArray g_kept;

// Clears g_kept, then stores a clone of each argument, or nullptr for a null one. Only the latest
// call's arguments are kept, so the tests measure what native code received after the hub's copy.
void Keep(const qV_DataArray& args, void*, qV_DataArray&) {
    g_kept.Clear();
    for (const qV_DataPtr& arg : args.elements)
        g_kept.Push(arg ? arg->Clone() : nullptr);
}

// Throws std::bad_alloc inside a native function. OutOfMemoryInANativeFunctionRefusesTheCall
// expects the hub to log it and give the script nil instead of ending the script.
void RunOutOfMemory(const qV_DataArray&, void*, qV_DataArray&) {
    throw std::bad_alloc();
}

// Native work that takes a while (a large copy, a clone) stands in as a
// sleep; the calls are counted.
int g_slowCalls = 0;
// The counter goes up before the sleep, so the call during which the limit passed is counted too.
void Slow(const qV_DataArray&, void*, qV_DataArray&) {
    ++g_slowCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Pushes a 48 MiB string (48 << 20 = 50,331,648 bytes), then the int 7. With the 32 MiB headroom
// in ScriptStringsStayUnderTheMemoryCap the string can't become a script value, while the 7 still
// arrives as the second result.
void HugeResult(const qV_DataArray&, void*, qV_DataArray& results) {
    results.PushString(std::string(size_t{48} << 20, 'x'));
    results.PushInt(7);
}

// Values (tables and arrays count their entries) in a data value.
size_t CountValues(const qV_Data* value) {
    // A null entry counts as one value like any leaf; arrays and tables add their children
    // recursively. Example: an array holding {a = {1, 2}} counts 1 + 1 + (1 + 1 + 1) = 5.
    if (!value) return 1;
    size_t count = 1;
    if (const qV_DataArray* array = value->AsArray())
        for (const qV_DataPtr& element : array->elements)
            count += CountValues(element.get());
    if (const qV_DataTable* table = value->AsTable())
        for (const auto& [key, entry] : *table)
            count += CountValues(entry.get());
    return count;
}

// Every string in a data value, with its path.
void Strings(const qV_Data* value, std::vector<std::string>& out) {
    // Collects only the text of each string, depth first, skipping nulls; table entries come in
    // the table's iteration order.
    if (!value) return;
    if (value->GetKind() == Data_String) out.push_back(value->GetString());
    if (const qV_DataArray* array = value->AsArray())
        for (const qV_DataPtr& element : array->elements)
            Strings(element.get(), out);
    if (const qV_DataTable* table = value->AsTable())
        for (const auto& [key, entry] : *table)
            Strings(entry.get(), out);
}

// A few kilobytes of script that copy naively to 2^40 values.
constexpr char kMakeDag[] = "dag = {} for i = 1, 40 do dag = {dag, dag} end ";

// Registers the four native functions with the hub. It clears qV_ScriptHub's static interrupt flag
// on entry and exit, so a quit request made in one test doesn't stop scripts in the next.
class ScriptLimits : public ScriptHostTest {
  protected:
    ScriptLimits() {
        qV_ScriptHub::ClearInterrupt();
        hub->RegisterFunction("Keep", Keep);
        hub->RegisterFunction("RunOutOfMemory", RunOutOfMemory);
        hub->RegisterFunction("HugeResult", HugeResult);
        hub->RegisterFunction("Slow", Slow);
    }
    // g_kept is a global, so it is emptied here along with the script subscriptions, neither of
    // which may reach later tests.
    ~ScriptLimits() override {
        qV_ScriptHub::ClearInterrupt();
        g_kept.Clear();
        mediator.RemoveScriptListeners();
    }
    // mediator belongs to the base fixture, which is built before this member.
    ScriptReportCollector reports{mediator};
};

// The time limit stops the loop, yet the xpcall handler still runs and receives the stop message,
// and the Script_Error listener hears its own message name. Exactly one report and one "ran longer
// than" log line show the stop is reported once.
TEST_F(ScriptLimits, HandlersOfAStoppedCallStillRunBriefly) {
    hub->SetTimeLimit(0.2);
    ASSERT_TRUE(hub->RunString(
        "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, function(name, report) heard = name end)"));
    LogCapture log;
    EXPECT_FALSE(hub->RunString("xpcall(function() while true do end end, function(e) handled = e end)"));
    // The handler saw the stop; the listener heard of it; the stopped call
    // itself went no further.
    EXPECT_EQ(EvalString("return handled"), "script stopped: time limit reached");
    EXPECT_EQ(EvalString("return heard"), "Event_Quovix_ScriptHub_Script_Error");
    EXPECT_EQ(reports.reports.size(), 1u);
    // Counts log lines about the time limit; a second one would mean the handler's run was
    // reported as a new stop.
    int stops = 0;
    for (const std::string& line : log.Lines())
        stops += line.find("ran longer than") != std::string::npos;
    EXPECT_EQ(stops, 1) << testing::PrintToString(log.Lines());
}

// Any run of the handler would set handled first. Null at the end shows a quit request gives the
// handler no time at all, and the endlessly looping handler is never entered.
TEST_F(ScriptLimits, AQuitRequestGivesHandlersNoTime) {
    hub->SetTimeLimit(60); // only the quit request ends it in time
    std::thread requester([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        qV_ScriptHub::RequestInterrupt();
    });
    LogCapture log;
    EXPECT_FALSE(hub->RunString(
        "xpcall(function() while true do end end, function() handled = true while true do end end)"));
    requester.join();
    EXPECT_TRUE(log.Contains("Error: script stopped: the program is quitting."));
    // Cleared before Evaluate, because while the flag is set that call would be stopped at once
    // too.
    qV_ScriptHub::ClearInterrupt();
    EXPECT_EQ(hub->Evaluate("return handled")->GetKind(), Data_Null);
}

// The watch is called repeatedly during one long call and requests a quit on its third call. looks
// == 3 shows the loop ended there and the watch wasn't called again afterwards.
TEST_F(ScriptLimits, LongCallsLetTheProgramLookForAQuit) {
    hub->SetTimeLimit(60);
    int looks = 0;
    hub->SetLongCallWatch([&looks] {
        if (++looks == 3) qV_ScriptHub::RequestInterrupt(); // the user pressed a key
    });
    LogCapture log;
    EXPECT_FALSE(hub->RunString("while true do end"));
    // Removed before the captured looks goes out of scope.
    hub->SetLongCallWatch(nullptr);
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(log.Contains("Error: script stopped: the program is quitting."));
}

// A loop around slow native calls runs a few instructions a call, far fewer
// than the count hook waits for: each call looks at the limit itself.
TEST_F(ScriptLimits, ALoopOfSlowNativeCallsStopsAtTheTimeLimit) {
    // 150 calls of 20 ms each would take about 3 s, against a 0.1 s limit.
    hub->SetTimeLimit(0.1);
    g_slowCalls = 0;
    LogCapture log;
    EXPECT_FALSE(hub->RunString("for i = 1, 150 do Slow() end"));
    EXPECT_TRUE(log.Contains("Error: a script call ran longer than 0.1 s and was stopped."));
    // Every call takes at least 20 ms, so the limit is past after at most
    // five; the sixth call is refused (the hook alone would allow them all).
    EXPECT_LE(g_slowCalls, 5);
    // At least one call runs, so the refusal comes from the elapsed time, not from Slow being
    // refused outright.
    EXPECT_GE(g_slowCalls, 1);
}

// Extra xpcall arguments reach the function (2 + 3, 2 * 3 gives 5,6), and the handler's result
// replaces the error. A table error reaches the handler as a table. An error inside the handler
// surfaces as "in handler". A missing handler is an argument error, and a coroutine used inside
// the call still yields normally.
TEST_F(ScriptLimits, XpcallAnswersAsBefore) {
    EXPECT_EQ(EvalString(R"(
        local out = {}
        local function add(ok, ...) out[#out + 1] = tostring(ok) .. ":" .. table.concat({...}, ",") end
        add(xpcall(function(a, b) return a + b, a * b end, print, 2, 3))
        add(xpcall(function() error("plain", 0) end, function(e) return "handled " .. e end))
        add(xpcall(function() error({}) end, function(e) return type(e) end))
        add(xpcall(function() error("x", 0) end, function(e) error("in handler", 0) end))
        add(pcall(xpcall, function() end))
        add(xpcall(function() return coroutine.wrap(function() coroutine.yield(4) end)() end, print))
        return table.concat(out, " ")
    )"),
              "true:5,6 false:handled plain false:table false:in handler "
              "false:bad argument #2 to 'xpcall' (function expected, got no value) true:4");
}

// With debug.traceback as the handler, the trace still names inner, the function that raised.
TEST_F(ScriptLimits, TracebackInAHandlerShowsWhereTheErrorWas) {
    const std::string direct = EvalString(R"(
        local function inner() error("deep") end
        local function outer() inner() end
        local _, tb = xpcall(outer, debug.traceback)
        return tb)");
    EXPECT_NE(direct.find("deep\nstack traceback:"), std::string::npos) << direct;
    EXPECT_NE(direct.find("in upvalue 'inner'"), std::string::npos) << direct;
    // A handler wrapping traceback with its own text and level still gets frames of the failed
    // call.
    const std::string wrapped = EvalString(R"(
        local function inner() error("deep") end
        local _, tb = xpcall(inner, function(e) return debug.traceback("wrapped " .. e, 2) end)
        return tb)");
    EXPECT_NE(wrapped.find("wrapped "), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("in function <"), std::string::npos) << wrapped;
    // Outside handlers it is the library's own.
    EXPECT_EQ(EvalString("return debug.traceback('here'):sub(1, 21)"), "here\nstack traceback:");
}

// maxValues bounds CountValues(&g_kept), and logged is a log text that must appear, or null for no
// log lines at all. For the shared-subtable case: g_kept 1, argument table 1, a 3, b 3, c 1 + 3 +
// 3 = 7, total 15 ≤ 20. For two million entries, (1 << 20) + 2 allows g_kept, the table and at
// most 1,048,576 entries.
TEST_F(ScriptLimits, CopiesOfScriptValuesAreBounded) {
    struct Case {
        const char* what;
        const char* code;
        const char* logged; // null: nothing
        size_t maxValues;
    } cases[] = {
        {"shared subtables, copied again while small", "local p = {1, 2} Keep({a = p, b = p, c = {p, p}})",
         nullptr, 20},
        {"a table DAG", "Keep(dag)", "holds one table under too many keys", size_t{1} << 17},
        {"a DAG in a message payload",
         "qv.msg.Subscribe('Dag', function(n, t) got = t end) qv.msg.Send('Dag', "
         "{d = dag}) Keep(got)",
         "holds one table under too many keys", size_t{1} << 17},
        {"a DAG given to Trace", "qv.dbg.Trace(dag) Keep(1)", "holds one table under too many keys", 4},
        {"two million entries", "local t = {} for i = 1, 2e6 do t[i] = i end Keep(t)",
         "more values than native code takes at once", (size_t{1} << 20) + 2},
        {"a cycle", "local t = {} t.me = t Keep(t)", "infinite loop while serialization", 4},
    };
    // Run once; every case reads the global dag it leaves behind.
    ASSERT_TRUE(hub->RunString(kMakeDag));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        g_kept.Clear();
        // An oversized or cyclic value is cut and logged, not raised, so every case must still
        // succeed.
        EXPECT_TRUE(hub->RunString(c.code)) << testing::PrintToString(log.Lines());
        EXPECT_LE(CountValues(&g_kept), c.maxValues);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Lines());
        } else {
            EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Lines());
        }
        // Drops the 'Dag' subscription, so later cases run with no script listeners.
        mediator.RemoveScriptListeners();
    }
    // Shared small tables arrive whole, as they always did.
    ASSERT_TRUE(hub->RunString("local p = {x = 1} Keep({a = p, b = p})"));
    // b's copy of p still holds x = 1, so a shared table that is small stays whole under every
    // key.
    EXPECT_EQ(g_kept.GetAt(0)->Get("b")->Get("x")->GetInt(), 1);
}

// The bounds checked are: the call stack capped at kMaxReportLevels; values within
// kReportCopy.entries plus 200; and string bytes within kReportCopy.stringBytes plus 64 per
// string. Repeated tables must appear as kRepeatedTableText over 100 times, and the 8 MiB string
// (8 * 1024 * 1024 = 8388608 bytes) must be cut at over 50 levels.
TEST_F(ScriptLimits, ErrorReportsShowSharedValuesOnce) {
    // 130 levels, each holding the DAG and the same 8 MB string.
    ASSERT_TRUE(hub->RunString(kMakeDag));
    LogCapture log;
    // The parentheses around the recursive call keep it from being a tail call, so all 130 frames
    // stay on the stack when the error is raised.
    EXPECT_FALSE(hub->RunString(R"(
        local big = ("x"):rep(8 * 1024 * 1024)
        local function down(n, t, s) if n == 0 then error("bottom") end return (down(n - 1, t, s)) end
        down(130, dag, big))"));
    ASSERT_EQ(reports.reports.size(), 1u);
    const qV_DataTable& report = *reports.reports[0];
    EXPECT_EQ(report.Get("callstack")->AsArray()->Size(), uint32_t(qV_ScriptHub::kMaxReportLevels));
    EXPECT_LE(CountValues(&report), qV_ScriptHub::kReportCopy.entries + 200);
    std::vector<std::string> strings;
    Strings(&report, strings);
    size_t bytes = 0, shownAbove = 0, cut = 0;
    for (const std::string& s : strings) {
        bytes += s.size();
        shownAbove += s == qV_ScriptHub::kRepeatedTableText;
        cut += s.find("... (8388608 bytes)") != std::string::npos;
    }
    EXPECT_LE(bytes, qV_ScriptHub::kReportCopy.stringBytes + strings.size() * 64);
    EXPECT_GT(shownAbove, 100u) << "the DAG's tables once, then by reference";
    EXPECT_GT(cut, 50u) << "the long string cut at every level";
    EXPECT_TRUE(log.Contains("bottom"));
}

// The call yields nil and the script goes on to concatenate " and on".
TEST_F(ScriptLimits, OutOfMemoryInANativeFunctionRefusesTheCall) {
    LogCapture log;
    EXPECT_EQ(EvalString("local r = RunOutOfMemory() return tostring(r) .. ' and on'"), "nil and on");
    EXPECT_TRUE(log.Contains("Error: out of memory in a native script function; the call is refused."));
}

// Each case tries to grow past 32 MiB above current use, for example 1 MiB repeated 1024 times is
// 1 GiB, and 64 strings of 1 MiB is 64 MiB. The script must fail with one of the two messages
// while use stays within the limit.
TEST_F(ScriptLimits, ScriptStringsStayUnderTheMemoryCap) {
    hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{32} << 20));
    struct Case {
        const char* what;
        const char* code;
    } cases[] = {
        {"string.rep", "local s = ('x'):rep(1 << 40)"},
        {"string.rep of a long piece", "local s = ('x'):rep(1 << 20):rep(1 << 10)"},
        {"concatenation", "local s = 'x' while true do s = s .. s end"},
        {"table.concat", "local t = {} for i = 1, 64 do t[i] = ('y'):rep(1 << 20) end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(hub->RunString(c.code));
        EXPECT_TRUE(log.Contains("not enough memory") || log.Contains("resulting string too large"))
            << testing::PrintToString(log.Lines());
        EXPECT_LE(hub->GetMemoryUsed(), hub->GetMemoryLimit());
    }
    // What a native function hands back counts too.
    LogCapture log;
    // The 48 MiB string becomes nil, yet the second result, 7, still reaches the script.
    EXPECT_EQ(EvalString("local s, n = HugeResult() return tostring(s) .. ',' .. n"), "nil,7");
    EXPECT_TRUE(log.Contains("Error: can't make a script value: not enough memory"))
        << testing::PrintToString(log.Lines());
    EXPECT_LE(hub->GetMemoryUsed(), hub->GetMemoryLimit());
}

// 70,000 distinct names pass whatever count of names the hub accepts, so name69999 is refused and
// delivers nothing.
TEST_F(ScriptLimits, MessageNamesAreBounded) {
    LogCapture log;
    EXPECT_TRUE(hub->RunString(R"(
        qv.msg.Send(("n"):rep(2000))
        for i = 1, 70000 do qv.msg.Send("name" .. i) end
        qv.msg.Subscribe("name69999", function() heard = true end)
        qv.msg.Send("name69999"))"));
    EXPECT_EQ(hub->Evaluate("return heard")->GetKind(), Data_Null) << "a refused name delivers nothing";
    // Only one line mentions a refused name, and it is the 2000-byte one. Refusals past the name
    // count don't log that text.
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find("message name refused") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.Contains("Error: message name refused (2000 bytes)"))
        << testing::PrintToString(log.Lines());
    // Names made before the limit still work.
    EXPECT_TRUE(
        hub->RunString("qv.msg.Subscribe('name5', function() heard5 = true end) qv.msg.Send('name5')"));
    EXPECT_EQ(EvalString("return tostring(heard5)"), "true");
}

} // namespace
