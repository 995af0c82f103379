/*
 * Tests the script hub. It turns snippets into function handles and runs them with a sender and
 * parameters, either at once or queued for the next RunDeferredCalls. It registers native
 * functions under several names. It sends a report through the mediator on errors, breakpoints and
 * traced lines, and stays usable after stack, memory and instruction limits. ScriptReportCollector
 * gathers those reports. The globals `g_hub` and `g_queued` let the native QueueAgain reach the
 * hub and a handle while a script runs it.
 */
#include "ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Set in the fixture's constructor and cleared in its destructor. QueueAgain reaches the hub
// through it.
qV_ScriptHub* g_hub = nullptr;
// Holds the handle that QueueAgain queues. It is reset in the fixture's destructor, while the hub
// still exists.
std::shared_ptr<qV_ScriptInterface> g_queued;

// Queues the function held in g_queued as a deferred call.
void QueueAgain(const qV_DataArray&, void*, qV_DataArray&) {
    // The final `true` queues the call instead of running it. The sender "again" lets the test see
    // which call ran last.
    g_hub->CallWithSender(qV_DataScriptFunction(g_queued), "again", nullptr, true);
}

// Does nothing; it lets the tests register names without any effect when they are called.
void Nothing(const qV_DataArray&, void*, qV_DataArray&) {}

class ScriptHubCalls : public ScriptHostTest {
  protected:
    ScriptHubCalls() { g_hub = hub; }
    ~ScriptHubCalls() override {
        g_queued.reset();
        g_hub = nullptr;
    }
    ScriptReportCollector reports{mediator};
};

// Follows the keys one level at a time. It returns nullptr as soon as a level is missing, and
// otherwise returns whatever the last lookup gave. Example: `Path(level, {"locals", "detail"})`.
const qV_Data* Path(const qV_Data* d, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!d) return nullptr;
        d = d->Get(key);
    }
    return d;
}

TEST_F(ScriptHubCalls, SnippetSeesSenderAndParameters) {
    // The sender is readable as `qv_params.sender`. The pushed parameters appear in `__q` at
    // indices 2 and 3, and GetString returns the source text unchanged.
    auto fn = hub->MakeFunction("*got = qv_params.sender .. ':' .. __q[2] .. ':' .. tostring(__q[3])");
    ASSERT_TRUE(fn->IsValid());
    EXPECT_EQ(fn->GetString(), "*got = qv_params.sender .. ':' .. __q[2] .. ':' .. tostring(__q[3])");
    qV_DataArray params;
    params.PushString("p1");
    params.PushBool(false);
    // `false` runs the snippet at once, so `got` is already set when it is read.
    EXPECT_TRUE(hub->CallWithSender(*fn, "button", &params, false));
    EXPECT_EQ(EvalString("return got"), "button:p1:false");
}

// Neither snippet gives a valid handle. Calling them fails, queues nothing and logs nothing.
TEST_F(ScriptHubCalls, EmptyOrBrokenSnippetIsInvalidAndSilent) {
    LogCapture log;
    auto empty = hub->MakeFunction("");
    auto broken = hub->MakeFunction("this is not lua");
    EXPECT_FALSE(empty->IsValid());
    EXPECT_FALSE(broken->IsValid());
    EXPECT_FALSE(hub->CallFunction(*broken, nullptr));
    EXPECT_FALSE(hub->CallWithSender(*broken, "x", nullptr, true));
    EXPECT_EQ(hub->DeferredCallCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ScriptHubCalls, StringsInDataTablesCompileThroughTheHost) {
    qV_DataTable props;
    props.SetString("onClick", "clicked = qv_params.sender");
    qV_DataScriptFunction fn;
    // The string read from the table becomes a function compiled by the host, which can then be
    // called with a sender.
    ASSERT_TRUE(props.ReadScriptFunction("onClick", fn));
    EXPECT_TRUE(hub->CallWithSender(fn, "obj7", nullptr, false));
    EXPECT_EQ(EvalString("return clicked"), "obj7");
}

TEST_F(ScriptHubCalls, RegisteredNamesShareOneFunction) {
    // Names are separated by ';'. Empty entries and surrounding spaces are ignored, and every name
    // of one registration is bound to the same function.
    hub->RegisterFunction("qv.obj.Set; ObjSet", Nothing);
    hub->RegisterFunction("qv.obj.Get;;  ObjGet ", Nothing);
    EXPECT_EQ(EvalString("return tostring(qv.obj.Set == ObjSet and qv.obj.Get == ObjGet)"), "true");
    EXPECT_EQ(EvalString("return tostring(qv.obj.Set ~= qv.obj.Get and type(qv.msg.Send) == 'function')"),
              "true");

    LogCapture log;
    // "blocked" holds a string, so "blocked.F" cannot be created and is logged. "Fine" from the
    // same list is still registered.
    ASSERT_TRUE(hub->RunString("blocked = 'text'"));
    hub->RegisterFunction("blocked.F; Fine", Nothing);
    EXPECT_TRUE(log.Contains("'blocked': it is not a table"));
    EXPECT_EQ(EvalString("return type(blocked) .. type(Fine)"), "stringfunction");
}

// The first call waits for RunDeferredCalls. While it runs, it queues the second call, which waits
// for the next round. `runs` goes 0 → 1 → 11.
TEST_F(ScriptHubCalls, DeferredCallQueuedDuringRunWaitsForNextFrame) {
    hub->RegisterFunction("QueueAgain", QueueAgain);
    ASSERT_TRUE(hub->RunString("runs = 0"));
    auto first = hub->MakeFunction("runs = runs + 1; QueueAgain()");
    auto second = hub->MakeFunction("runs = runs + 10; last = qv_params.sender");
    g_queued = second->GetHandle();
    hub->CallWithSender(*first, "a", nullptr, true);
    EXPECT_EQ(hub->Evaluate("return runs")->GetInt(), 0);
    hub->RunDeferredCalls();
    EXPECT_EQ(hub->Evaluate("return runs")->GetInt(), 1);
    EXPECT_EQ(hub->DeferredCallCount(), 1u);
    hub->RunDeferredCalls();
    EXPECT_EQ(hub->Evaluate("return runs")->GetInt(), 11);
    EXPECT_EQ(EvalString("return last"), "again");
    EXPECT_EQ(hub->DeferredCallCount(), 0u);
}

// One log line and one crash report per failing call. The report holds a callstack array, searched
// below for the snippet's frame.
TEST_F(ScriptHubCalls, RuntimeErrorIsLoggedAndReported) {
    LogCapture log;
    auto fn = hub->MakeFunction("*local detail = 'deep'; error('boom')");
    EXPECT_FALSE(hub->CallWithSender(*fn, "s", nullptr, false));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Error: you try to execute code - lua error: ", 0), 0u);
    EXPECT_NE(log.Lines()[0].find("boom"), std::string::npos);

    ASSERT_EQ(reports.reports.size(), 1u);
    const qV_DataTable& report = *reports.reports[0];
    EXPECT_EQ(report.Get("crash")->GetString(), "1");
    const qV_Data* callstack = report.Get("callstack");
    ASSERT_NE(callstack, nullptr);
    ASSERT_EQ(callstack->GetKind(), Data_Array);
    // Level 0 is the handler itself; its only local is the error message.
    const qV_Data* level0 = callstack->GetAt(0);
    EXPECT_EQ(level0->Get("runtype")->GetString(), "C");
    EXPECT_EQ(level0->Get("funcname")->GetString(), "unknown");
    EXPECT_NE(Path(level0, {"locals", "lb_asterisktemporary_rb"})->GetString().find("boom"),
              std::string::npos);
    // Further up: error() and the snippet, named after its source text.
    bool sawSnippet = false;
    // Finds the snippet's frame by its chunk name, which is the snippet's source text. Its locals
    // include both `detail` and `qv_params`.
    for (uint32_t i = 0; i < callstack->AsArray()->Size(); ++i) {
        const qV_Data* level = callstack->GetAt(i);
        if (level->Get("chunkname")->GetString() != "*local detail = 'deep'; error('boom')") continue;
        sawSnippet = true;
        EXPECT_EQ(level->Get("line")->GetKind(), Data_Int);
        EXPECT_EQ(level->Get("line")->GetInt(), 1);
        EXPECT_EQ(Path(level, {"locals", "detail"})->GetString(), "deep");
        EXPECT_EQ(Path(level, {"locals", "qv_params", "sender"})->GetString(), "s");
    }
    EXPECT_TRUE(sawSnippet);
}

TEST_F(ScriptHubCalls, BreakpointReportsThenEveryLine) {
    hub->EnableDebugGlobals();                             // what --dev does
    ASSERT_TRUE(hub->RunString("function probe(m, l)\n"    // 1
                               "  local x = 1\n"           // 2
                               "end\n"                     // 3
                               "__breakpoint('mod', 12)\n" // 4
                               "probe('file', 7)\n",       // 5
                               "=chunk"));
    ASSERT_GE(reports.reports.size(), 4u);
    const qV_DataTable& first = *reports.reports[0];
    EXPECT_EQ(first.Get("module")->GetString(), "mod");
    EXPECT_EQ(first.Get("line")->GetKind(), Data_Long);
    EXPECT_EQ(first.Get("line")->GetLong(), 12);
    EXPECT_FALSE(first.Has("crash"));
    // The walk starts above __breakpoint: the main chunk at line 4.
    const qV_Data* top = first.Get("callstack")->GetAt(0);
    EXPECT_EQ(top->Get("runtype")->GetString(), "main");
    EXPECT_EQ(top->Get("line")->GetInt(), 4);

    // Line 5 runs in the chunk (crash form); lines 2 and 3 run inside probe,
    // whose first two slots are a string and a number (module form).
    EXPECT_EQ(reports.reports[1]->Get("crash")->GetString(), "1");
    const qV_DataTable& inProbe = *reports.reports[2];
    EXPECT_EQ(inProbe.Get("module")->GetString(), "file");
    EXPECT_EQ(inProbe.Get("line")->GetLong(), 7);
    EXPECT_EQ(inProbe.Get("callstack")->GetAt(0)->Get("runtype")->GetString(), "main");

    // Each further executed line sends one more report.
    const size_t before = reports.reports.size();
    // Three executed lines give exactly three more reports.
    ASSERT_TRUE(hub->RunString("local a = 1\nlocal b = 2\nlocal c = 3", "=more"));
    EXPECT_EQ(reports.reports.size(), before + 3);
}

TEST_F(ScriptHubCalls, LocalNamesAreRewritten) {
    hub->EnableDebugGlobals();
    // The loop's internal slots appear among the frame's locals under the names lb_forindex_rb and
    // lb_forlimit_rb, next to `i`.
    ASSERT_TRUE(hub->RunString("for i = 1, 1 do __breakpoint() end"));
    ASSERT_EQ(reports.reports.size(), 1u);
    const qV_Data* locals = Path(reports.reports[0]->Get("callstack")->GetAt(1), {"locals"});
    ASSERT_NE(locals, nullptr);
    EXPECT_TRUE(locals->Has("lb_forindex_rb"));
    EXPECT_TRUE(locals->Has("lb_forlimit_rb"));
    EXPECT_EQ(locals->Get("i")->GetInt(), 1);
}

// The overflow is logged and reported, and the report's callstack holds at most kMaxReportLevels
// levels. The state still evaluates `1 + 1` afterwards.
TEST_F(ScriptHubCalls, RunawayRecursionIsCaught) {
    LogCapture log;
    EXPECT_FALSE(hub->RunString("local function f(n) return f(n + 1) + 1 end return f(1)"));
    EXPECT_TRUE(log.Contains("stack overflow"));
    EXPECT_GE(reports.reports.size(), 1u);
    EXPECT_LE(reports.reports[0]->Get("callstack")->AsArray()->Size(),
              uint32_t(qV_ScriptHub::kMaxReportLevels));
    EXPECT_EQ(hub->Evaluate("return 1 + 1")->GetInt(), 2);
}

TEST_F(ScriptHubCalls, RecursionThroughTheEngineIsCaught) {
    // Every level runs the handler through the bus: native frames pile up
    // until the script state's own limit on nested calls stops it.
    LogCapture log;
    // Each handler sends 'Again' again, so every level passes through the bus. The depth must pass
    // 10 before the nested-call limit stops it.
    ASSERT_TRUE(hub->RunString(
        "depth = 0; qv.msg.Subscribe('Again', function() depth = depth + 1; qv.msg.Send('Again') end)"));
    EXPECT_TRUE(hub->RunString("qv.msg.Send('Again')"));
    EXPECT_GT(hub->Evaluate("return depth")->GetInt(), 10);
    EXPECT_TRUE(log.Contains("C stack overflow") || log.Contains("error in error handling"));
    EXPECT_FALSE(reports.reports.empty());
    EXPECT_EQ(hub->Evaluate("return 3")->GetInt(), 3);
}

TEST_F(ScriptHubCalls, MemoryExhaustionIsCaught) {
    // Allows 8 MiB more than is in use now. The loop of tables and the later 64 MiB `string.rep`
    // both fail, and small work still succeeds afterwards.
    hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{8} << 20));
    LogCapture log;
    EXPECT_FALSE(hub->RunString("local t = {} for i = 1, 1e8 do t[i] = {i} end"));
    EXPECT_TRUE(log.Contains("Error: you try to execute code - lua error: not enough memory"));
    ASSERT_EQ(reports.reports.size(), 1u);
    // The error handler's frame holds the message "not enough memory" as its temporary local.
    EXPECT_EQ(Path(reports.reports[0]->Get("callstack")->GetAt(0), {"locals", "lb_asterisktemporary_rb"})
                  ->GetString(),
              "not enough memory");
    EXPECT_FALSE(hub->RunString("local s = string.rep('x', 64 * 1024 * 1024)"));
    EXPECT_EQ(EvalString("return ('ok'):rep(2)"), "okok");
}

TEST_F(ScriptHubCalls, InstructionLimitStopsEndlessLoops) {
    // With a limit of 100000 instructions both loops stop. The pcall inside the second loop does
    // not keep it running, and a 1000-step sum still finishes with 500500.
    hub->SetInstructionLimit(100000);
    LogCapture log;
    EXPECT_FALSE(hub->RunString("while true do end"));
    EXPECT_FALSE(hub->RunString("while true do pcall(function() while true do end end) end"));
    EXPECT_TRUE(log.Contains("instruction limit reached"));
    EXPECT_EQ(hub->Evaluate("local n = 0 for i = 1, 1000 do n = n + i end return n")->GetInt(), 500500);
}

TEST_F(ScriptHubCalls, FailingErrorListenerDoesNotLoop) {
    // The listener for script errors raises an error itself. That gives two log lines but only one
    // report, and no further round.
    ASSERT_TRUE(hub->RunString(
        "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, function() error('again') end)"));
    LogCapture log;
    EXPECT_FALSE(hub->RunString("error('first')"));
    EXPECT_EQ(log.Lines().size(), 2u); // the listener's failure and the original one
    EXPECT_EQ(reports.reports.size(), 1u);
}

// After the listeners are removed, the engine pointer is cleared and the hub is deleted, the
// handle reports that it is invalid. Releasing it must not reach the closed state.
TEST_F(ScriptHubCalls, HandlesOutlivingTheHostAreHarmless) {
    auto fn = hub->MakeFunction("x = 1");
    ASSERT_TRUE(fn->IsValid());
    mediator.RemoveScriptListeners();
    qV_Engine().scriptHub = nullptr;
    delete hub;
    EXPECT_FALSE(fn->IsValid());
    fn.reset(); // must not touch the closed state
}

} // namespace
