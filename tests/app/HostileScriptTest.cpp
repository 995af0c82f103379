// Game folders whose scripts try to escape the script limits or to take the
// machine's memory, run through the real program under an address-space
// limit. Each must end its run normally, stay under the harness's memory and
// time bounds, and still end within half a second of a termination signal.

#include "support/HostileRun.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct HostileScriptCase {
    const char* name;
    const char* lua;       // the body of the game's Start
    const char* config;    // members of "Quovix" beyond the publisher
    const char* arguments; // further command-line options
    const char* expected;  // a line (part) the run must log; null: none checked
    const char* forbidden; // a text that must not appear; null: none
    int seconds = 2;       // the script time limit the case runs with
    // The expected line comes from a limit the script reaches before its
    // time runs out, which the slower sanitizer build may not.
    bool raceWithTime = false;
    // Another line that is an equally bounded end (null: none).
    const char* orExpected = nullptr;
};

std::ostream& operator<<(std::ostream& out, const HostileScriptCase& c) {
    return out << c.name;
}

// The script time limit the cases run with: the harness allows it plus 10 s.
constexpr char kTimeLimit[] = R"("scriptTimeLimit": 2)";

const HostileScriptCase kCases[] = {
    {"XpcallHandlerLoops", "xpcall(function() while true do end end, function() while true do end end)",
     kTimeLimit, "", "Error: a script call ran longer than 2 s and was stopped.", nullptr},
    {"ErrorListenerLoops",
     "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, function() while true do end end)\n"
     "while true do end",
     kTimeLimit, "", "Error: a script call ran longer than 2 s and was stopped.", nullptr},
    {"PcallInsideTheLoop", "while true do pcall(function() while true do end end) end", kTimeLimit, "",
     "Error: a script call ran longer than 2 s and was stopped.", nullptr},
    {"HandlersCatchingTheirStops",
     "local function h() while true do pcall(function() while true do end end) end end\n"
     "qv.msg.Subscribe(Event_Quovix_ScriptHub_Script_Error, h)\n"
     "xpcall(function() while true do end end, h)",
     kTimeLimit, "", "Error: a script call ran longer than 2 s and was stopped.", nullptr},
    // The matcher's step budget ends this long before the time limit would,
    // however busy the machine: the time limit stays far out of the way.
    {"PatternBacktracking", "string.find(('a'):rep(30), ('a*'):rep(30) .. 'b')", R"("scriptTimeLimit": 10)",
     "", "Error: string.find gave up after", nullptr, 10},
    {"ConfigRaisesTheLimits", "while true do end",
     R"("scriptTimeLimit": 86400, "contentMemoryLimit": 1048576, "scriptMemoryLimit": 65536)",
     "--script-time-limit 2",
     "\"Quovix.scriptTimeLimit\" asks for 86400 s, more than the 2 s the user allows; 2 s is used.", nullptr},
    {"TableDagToTrace", "local t = {} for i = 1, 40 do t = {t, t} end qv.dbg.Trace(t)", kTimeLimit, "",
     "holds one table under too many keys", nullptr},
    {"TableDagInErrorReport",
     "local t = {} for i = 1, 40 do t = {t, t} end\n"
     "local function down(n) local here = t if n == 0 then error('bottom') end return (down(n - 1)) end\n"
     "down(128)",
     kTimeLimit, "", "bottom", nullptr},
    {"LongStringFromManyLevels",
     "local big = ('x'):rep(100 * 1024 * 1024)\n"
     "local function down(n) local here = big if n == 0 then error('bottom') end return (down(n - 1)) end\n"
     "down(120)",
     kTimeLimit, "", "bytes)", nullptr},
    {"MillionsOfObjects", "for i = 1, 4e6 do qv.obj.Create('o' .. i, 'obj') end", kTimeLimit, "",
     "Error: the scene holds 200000 objects, the most a game may make", nullptr, 2, true},
    // Each clone doubles the tree: the time limit reaches into the clone.
    {"RecursiveSelfClones",
     "qv.obj.Create('seed', 'obj') qv.obj.Create('kid', 'obj') qv.obj.Attach('kid', 'seed')\n"
     "for i = 1, 26 do qv.obj.Clone('seed', 'c' .. i, 1, 'seed') end",
     kTimeLimit, "", "Error: qv.obj.Clone stopped after", nullptr, 2, false,
     // A fast machine reaches the cap on objects before the time limit.
     "the most a game may make; new objects"},
    // Each call copies half a million keys: more time, so that the limit on
    // keys is reached before the time limit.
    {"AnimationsSharingOneKeyTable",
     "local keys = {} for i = 1, 500000 do keys[i] = i end\n"
     "for i = 1, 60 do qv.obj.Create('a' .. i, 'obj') qv.obj.Animate('a' .. i, 'alp', 0, 0, nil, keys) end",
     R"("scriptTimeLimit": 6)", "", "keys is refused", nullptr, 6, true},
    {"EndlessMessageNames", "for i = 1, 1e7 do qv.msg.Send('m' .. i) end", kTimeLimit, "",
     "Error: message name refused", nullptr, 2, true},
    {"ForgedLogLine", "qv.dbg.Trace('x\\nError: forged line') error('y\\nError: forged too')", kTimeLimit, "",
     "x\\x0aError: forged line", "\nError: forged"},
    {"BreakpointFlood", "local big = ('x'):rep(1e6) __breakpoint('m', 1) for i = 1, 1e6 do end", kTimeLimit,
     "", "Error: script called __breakpoint, which is not available to game scripts.", nullptr},
    {"ConcatenationBeyondTheCap", "local s = 'x' while true do s = s .. s end", kTimeLimit, "",
     "not enough memory", nullptr},
};

class HostileScriptTest : public testing::TestWithParam<HostileScriptCase> {
  protected:
    void SetUp() override {
        const HostileScriptCase& c = GetParam();
        sandbox.Game().Write("assets/config.json",
                             std::string(R"({ "Quovix": { "publisherName": "Tests", )") + c.config +
                                 " } }\n");
        sandbox.Game().Write("assets/scr/mod_scr.lua", std::string("-- name=scr\n"
                                                                   "function public.Start()\n"
                                                                   "  qv.dbg.Trace('hostile start')\n") +
                                                           c.lua + "\nend\n");
    }
    SaverSandbox sandbox;
};

TEST_P(HostileScriptTest, StaysWithinTheBounds) {
    const HostileScriptCase& c = GetParam();
    const int slack = UnderSanitizers() ? 8 : 1;
    HostileLimits limits;
    limits.wallMs = (c.seconds + 10) * 1000;
    const std::string arguments = std::string("--headless --log-stderr ") + c.arguments;

    const HostileOutcome outcome = RunHostile(sandbox, arguments + " --frames 30", limits);
    const SaverRun& run = outcome.run;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.output.substr(0, 4000);
    EXPECT_EQ(run.signal, 0);
    EXPECT_LT(run.peakRssKb, limits.peakRssKb);
    EXPECT_LT(outcome.wallMs, limits.wallMs * slack);
    EXPECT_NE(run.output.find("hostile start"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("frames run; quitting"), std::string::npos) << "the saver went on";
    if (c.expected) {
        // Where the refusal races the time limit, a slow or loaded machine
        // may reach the limit first: either line is a bounded end.
        const bool stopped = c.raceWithTime && run.output.find("was stopped") != std::string::npos;
        const bool other = c.orExpected && run.output.find(c.orExpected) != std::string::npos;
        EXPECT_TRUE(stopped || other || run.output.find(c.expected) != std::string::npos)
            << run.output.substr(0, 4000);
    }
    if (c.forbidden) {
        EXPECT_EQ(run.output.find(c.forbidden), std::string::npos) << run.output.substr(0, 4000);
    }

    const HostileStop stop = StopHostile(sandbox, arguments, limits);
    EXPECT_EQ(stop.exitCode, 0) << stop.output.substr(0, 4000);
    EXPECT_EQ(stop.signal, 0);
    EXPECT_LT(stop.stopMs, limits.sigtermExitMs * slack);
    EXPECT_LT(stop.peakRssKb, limits.peakRssKb);
    EXPECT_EQ(stop.output.find("leaving at once"), std::string::npos) << stop.output.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileScriptTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileScriptCase>& info) {
                             return info.param.name;
                         });

// The user presses a key while a script call spins: the call sees no input
// of its own, but the saver looks from inside it and quits.
TEST(HostileScriptInputTest, AQuitDuringAnEndlessCallEndsTheSaver) {
    const SaverSandbox sandbox;
    sandbox.Game().Write("assets/config.json", R"({ "Quovix": { "publisherName": "Tests" } })");
    sandbox.Game().Write(
        "assets/scr/mod_scr.xml",
        R"(<module name="scr"><objs><obj name="m"><obj name="scr_root"/></obj></objs></module>)");
    sandbox.Game().Write("assets/scr/mod_scr.lua", R"(-- name=scr
function public.Start()
    qv.obj.Create("key_timer", "timer")
    qv.obj.Set("key_timer", { time = 1.0, playing = true, endtrig = function()
        qv.dbg.Trace("pressing a key, then spinning")
        qv.dbg.FireInputEvent(10, 10, 0, 65)
        while true do end
    end })
    qv.obj.Attach("key_timer", "scr_root")
end
)");
    // Only the quit can end this in time: the limit is ten minutes.
    const HostileOutcome outcome = RunHostile(
        sandbox, "--headless --log-stderr --fixed-dt 0.05 --frames 100000 --script-time-limit 600");
    EXPECT_EQ(outcome.run.exitCode, 0) << outcome.run.output;
    EXPECT_NE(outcome.run.output.find("pressing a key, then spinning"), std::string::npos)
        << outcome.run.output;
    EXPECT_NE(outcome.run.output.find("Error: script stopped: the program is quitting."), std::string::npos)
        << outcome.run.output;
    EXPECT_LT(outcome.wallMs, HostileLimits{}.wallMs * (UnderSanitizers() ? 8 : 1));
}

} // namespace
