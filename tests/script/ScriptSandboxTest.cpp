// What game scripts can reach, and the limits that stop runaway script code.

#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Clears the static interrupt flag on entry and exit, so one test's quit request can't stop
// another's scripts.
class ScriptSandbox : public ScriptHostTest {
  protected:
    ScriptSandbox() { qV_ScriptHub::ClearInterrupt(); }
    ~ScriptSandbox() override { qV_ScriptHub::ClearInterrupt(); }
    ScriptReportCollector reports{mediator};
};

// Each removed function logs its name and raises a script error that is reported once. At the end,
// made must not exist and the empty victim file must still be there, showing no call touched the
// disk.
TEST_F(ScriptSandbox, RemovedFunctionsLogTheirNameAndRaise) {
    const TempFolder temp;
    const std::string victim = (temp.Path() / "victim").string();
    const std::string made = (temp.Path() / "made").string();
    std::filesystem::create_directories(temp.Path());
    std::FILE* file = std::fopen(victim.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct Case {
        const char* call;
        const char* name;
    } cases[] = {
        {"os.execute('touch MADE')", "os.execute"},
        {"os.exit(3)", "os.exit"},
        {"os.remove('VICTIM')", "os.remove"},
        {"os.rename('VICTIM', 'MADE')", "os.rename"},
        {"os.tmpname()", "os.tmpname"},
        {"io.open('MADE', 'w')", "io.open"},
        {"io.popen('touch MADE')", "io.popen"},
        {"io.write('x')", "io.write"},
        {"package.loadlib('libc.so.6', 'system')", "package.loadlib"},
        {"require('os')", "require"},
        {"dofile('VICTIM')", "dofile"},
        {"loadfile('VICTIM')", "loadfile"},
        {"debug.sethook()", "debug.sethook"},
        {"debug.getregistry()", "debug.getregistry"},
        {"debug.setupvalue(print, 1, nil)", "debug.setupvalue"},
        {"setmetatable({}, {__gc = function() end})", "setmetatable with __gc"},
        // A report for every executed line: only with --dev.
        {"__breakpoint('mod', 1)", "__breakpoint"},
    };
    for (const Case& c : cases) {
        std::string code = c.call;
        // Each MADE and VICTIM placeholder is replaced with its path in the temp folder before the
        // call runs.
        for (const auto& [from, to] : {std::pair{std::string("MADE"), made}, {std::string("VICTIM"), victim}})
            for (size_t at = code.find(from); at != std::string::npos; at = code.find(from))
                code.replace(at, from.size(), to);
        SCOPED_TRACE(code);
        LogCapture log;
        const size_t before = reports.reports.size();
        EXPECT_FALSE(hub->RunString(code));
        EXPECT_TRUE(log.Contains(std::string("Error: script called ") + c.name +
                                 ", which is not available to game scripts."));
        EXPECT_TRUE(log.Contains("not available to game scripts")); // the script error itself
        // The count must grow by exactly one per call.
        EXPECT_EQ(reports.reports.size(), before + 1) << "reported like any script error";
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(victim));
}

// Traced: os.difftime(10, 4) gives 6.0, os.getenv of an unset variable gives nil, and
// utf8.char(228) gives "ä". tostring(pcall(error, 'e')) shows only the first result, false. A
// metatable without __gc is still accepted.
TEST_F(ScriptSandbox, WhatContentUsesStaysAvailable) {
    EXPECT_EQ(EvalString(R"(
        local t = {}
        t[#t + 1] = type(os.time()) .. type(os.clock()) .. type(os.date('%Y'))
        t[#t + 1] = tostring(os.difftime(10, 4)) .. tostring(os.getenv('QV_SURELY_UNSET_VARIABLE'))
        t[#t + 1] = debug.traceback('tb'):sub(1, 2)
        t[#t + 1] = string.format('%d', math.floor(2.5)) .. table.concat({'a', 'b'}) .. utf8.char(228)
        local co = coroutine.wrap(function() coroutine.yield('y') end)
        t[#t + 1] = co() .. tostring(load('return 7')()) .. tostring(pcall(error, 'e'))
        t[#t + 1] = tostring(getmetatable(setmetatable({}, {__index = {}})) ~= nil)
        return table.concat(t, ',')
    )"),
              "numbernumberstring,6.0nil,tb,2abä,y7false,true");
}

// The binary chunk from string.dump gets nil and a mode 't' error; a mode 'b' request is refused
// as well.
TEST_F(ScriptSandbox, LoadRefusesBinaryChunks) {
    LogCapture log;
    EXPECT_EQ(
        EvalString("local f, e = load(string.dump(function() return 1 end)) return tostring(f) .. ' ' .. e"),
        "nil attempt to load a binary chunk (mode is 't')");
    // Whatever mode the script asks for.
    EXPECT_EQ(EvalString("return tostring(load(string.dump(function() end), 'x', 'b'))"), "nil");
    // An explicit environment still applies to text chunks.
    EXPECT_EQ(EvalString("return load('return y', 'c', 'bt', {y = 'env'})()"), "env");
}

// With __breakpoint, debug, error, pcall and load removed by script, a runtime error is still
// reported once and the time limit still stops a loop.
TEST_F(ScriptSandbox, EngineHooksDoNotDependOnScriptGlobals) {
    ASSERT_TRUE(hub->RunString("__breakpoint = nil; debug = nil; error = nil; pcall = nil; _G.load = nil"));
    LogCapture log;
    EXPECT_FALSE(hub->RunString("local x = nil; x()"));
    EXPECT_EQ(reports.reports.size(), 1u);
    EXPECT_TRUE(log.Contains("Error: you try to execute code - lua error:"));
    hub->SetTimeLimit(0.2);
    EXPECT_FALSE(hub->RunString("while true do end"));
    EXPECT_TRUE(log.Contains("ran longer than"));
}

struct LoopCase {
    const char* what;
    const char* code;
};

// Every case must end with both the time-limit line and the lua error line. That includes loops
// inside pcall, coroutines, bus handlers, xpcall handlers and error listeners.
TEST_F(ScriptSandbox, TimeLimitStopsEveryKindOfEndlessLoop) {
    hub->SetTimeLimit(0.2);
    const LoopCase cases[] = {
        {"plain", "while true do end"},
        {"caught by pcall", "while true do pcall(function() while true do end end) end"},
        {"in a coroutine", "while true do coroutine.wrap(function() while true do end end)() end"},
        {"through the bus", "qv.msg.Subscribe('Spin', function() while true do end end) qv.msg.Send('Spin')"},
        {"recursive pcall", "local function f() pcall(f) end while true do f() end"},
        // Handlers of a stopped call: each gets a short time, then is stopped too.
        {"xpcall handler", "xpcall(function() while true do end end, function() while true do end end)"},
        {"xpcall handler catching its stop", "xpcall(function() while true do end end, function() while true "
                                             "do pcall(function() while true do end "
                                             "end) end end)"},
        {"nested xpcall handlers", "local function h() xpcall(function() while true do end end, h) end "
                                   "xpcall(function() while true do end end, h)"},
        {"xpcall handler erroring", "xpcall(function() while true do end end, function(e) error(e) end)"},
        {"error listener",
         "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, function() while true do end "
         "end) while true do end"},
        {"error listener catching its stop",
         "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, function() while true do pcall(function() "
         "while true do end end) end end) error('first')"},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(hub->RunString(c.code));
        EXPECT_TRUE(log.Contains("Error: a script call ran longer than 0.2 s and was stopped."));
        EXPECT_TRUE(log.Contains("Error: you try to execute code - lua error:"));
        // Removes listeners a case subscribed, so a looping error listener can't fire during the
        // next case.
        mediator.RemoveScriptListeners();
    }
    // The next call runs normally with a fresh allowance.
    EXPECT_EQ(hub->Evaluate("local n = 0 for i = 1, 100000 do n = n + 1 end return n")->GetInt(), 100000);
}

// The message comes from native code rather than from a script, and the looping handler is still
// stopped and reported once.
TEST_F(ScriptSandbox, MessageHandlerLoopIsStoppedAndReported) {
    hub->SetTimeLimit(0.2);
    static qV_MessageId loop("Sandbox_Test_Loop"); // ids outlive every bus that keys lists by them
    ASSERT_TRUE(hub->RunString("qv.msg.Subscribe('Sandbox_Test_Loop', function() while true do end end)"));
    LogCapture log;
    mediator.Send(&loop, nullptr); // an engine message, as the frame sends them
    // Removed right away, so later sends of this id reach no looping listener.
    mediator.RemoveScriptListeners();
    EXPECT_TRUE(log.Contains("ran longer than 0.2 s"));
    EXPECT_EQ(reports.reports.size(), 1u);
}

// Both calls are queued first; RunDeferredCalls stops spin at the limit and still runs mark, which
// stores its sender "after".
TEST_F(ScriptSandbox, DeferredCallLoopIsStoppedAndTheNextRuns) {
    hub->SetTimeLimit(0.2);
    auto spin = hub->MakeFunction("while true do end");
    auto mark = hub->MakeFunction("marked = qv_params.sender");
    hub->CallWithSender(*spin, "spinner", nullptr, true);
    hub->CallWithSender(*mark, "after", nullptr, true);
    LogCapture log;
    hub->RunDeferredCalls();
    EXPECT_TRUE(log.Contains("ran longer than"));
    EXPECT_EQ(EvalString("return marked"), "after");
}

// 0, -1 and 1e12 are each refused with an "out of range" log line and the default kept; 2.5 is
// accepted as given.
TEST_F(ScriptSandbox, OutOfRangeTimeLimitsFallBackToTheDefault) {
    for (double seconds : {0.0, -1.0, 1e12}) {
        LogCapture log;
        hub->SetTimeLimit(seconds);
        EXPECT_DOUBLE_EQ(hub->GetTimeLimit(), qV_ScriptHub::kDefaultTimeLimit) << seconds;
        EXPECT_TRUE(log.Contains("out of range")) << seconds;
    }
    hub->SetTimeLimit(2.5);
    EXPECT_DOUBLE_EQ(hub->GetTimeLimit(), 2.5);
}

// The quit request ends the loop with the quit message and not the time-limit one. While the flag
// stays set, the next call stops at once; once cleared, calls run again.
TEST_F(ScriptSandbox, QuitRequestInterruptsRunningScriptAtOnce) {
    hub->SetTimeLimit(60); // only the quit request can end the loop before that
    std::thread requester([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        qV_ScriptHub::RequestInterrupt(); // what the signal handler does
    });
    LogCapture log;
    EXPECT_FALSE(hub->RunString("while true do end"));
    requester.join();
    EXPECT_TRUE(log.Contains("Error: script stopped: the program is quitting."));
    EXPECT_FALSE(log.Contains("ran longer than"));
    // While quitting, script calls stop at once.
    EXPECT_FALSE(hub->RunString("for i = 1, 1e9 do end"));
    // After clearing, 10,000 iterations complete and RunString returns true.
    qV_ScriptHub::ClearInterrupt();
    EXPECT_TRUE(hub->RunString("for i = 1, 1e4 do end"));
}

} // namespace
