// qv.dbg, qv.file and the top-level qv.* functions.

#include "ScriptTestSupport.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Cursor.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

// A facade without a window that records input and quit requests.
class RecordingFacade : public Quovix_Impl {
  public:
    // Quovix_Impl gets a callable that returns 0.0 on every call. No window is created.
    RecordingFacade() : Quovix_Impl([] { return 0.0; }) {}
    // Counts the requests instead of quitting, so a test can check how many arrived.
    void Quit() override { ++quits; }
    int quits = 0;
};

// Keeps every event passed to OnPostInput, in arrival order, for the tests to inspect.
class InputRecorder : public qV_InputListener {
  public:
    void OnPostInput(const qV_InputEvent& event) override { events.push_back(event); }
    std::vector<qV_InputEvent> events;
};

// The action of a layout that answers the matrix request with m (row-vector
// layout, translation in 12 and 13).
BusRecorder::Action AnswerMatrix(std::array<float, 16> m) {
    // Captures `m` by value, so the action still holds the matrix after the caller's array is
    // gone. Each answer appends an array "matrix" of the sixteen floats, in order, to the request
    // parameters.
    return [m](qV_MessageId*, qV_DataTable* params) {
        qV_DataArray* matrix = params->AddArray("matrix");
        for (float v : m)
            matrix->Push(std::make_unique<qV_DataFloat>(v));
    };
}

// Installs `facade` as the engine's facade and registers `input` as a listener. The destructor
// undoes both in reverse order, so the engine keeps no pointer to these members once the fixture
// is gone.
class ScriptDbgApi : public ScriptHostTest {
  protected:
    ScriptDbgApi() {
        qV_Engine().facade = &facade;
        facade.AddInputListener(&input);
    }
    ~ScriptDbgApi() override {
        facade.RemoveInputListener(&input);
        qV_Engine().facade = nullptr;
    }
    RecordingFacade facade;
    InputRecorder input;
};

// The text reaches the log as it is: "%d %s" stays literal and is not treated as a format. A
// number argument, as in DbgTrace(42), is logged as "42".
TEST_F(ScriptDbgApi, TraceLogsTheTextUnchanged) {
    LogCapture log;
    EXPECT_TRUE(hub->RunString("qv.dbg.Trace('100% sure %d %s'); DbgTrace(42)"));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "100% sure %d %s");
    EXPECT_EQ(log.Lines()[1], "42");
}

// Each of the four profiler calls logs one error line with its Dbg name, and RunString still
// reports success.
TEST_F(ScriptDbgApi, ProfilerCallsAreRefusedByName) {
    LogCapture log;
    EXPECT_TRUE(hub->RunString("qv.dbg.ProfilerStart(1) qv.dbg.ProfilerStop() "
                               "qv.dbg.ProfilerFunctionStart('f') qv.dbg.ProfilerFunctionStop('f')"));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Error: try call DbgProfilerStart", "Error: try call DbgProfilerStop",
                                        "Error: try call DbgProfilerFunctionStart",
                                        "Error: try call DbgProfilerFunctionStop"}));
}

// One Quit request arrives, and the fixed step reaches the facade as 0.1. A negative step is
// stored as a negative value and not rejected.
TEST_F(ScriptDbgApi, QuitAndFixedStepReachTheEngine) {
    EXPECT_TRUE(hub->RunString("qv.dbg.SetFixedDT(0.1) qv.dbg.Quit()"));
    EXPECT_EQ(facade.quits, 1);
    EXPECT_FLOAT_EQ(facade.GetFixedDT(), 0.1f);
    EXPECT_TRUE(hub->RunString("qv.dbg.SetFixedDT(-1)"));
    EXPECT_LT(facade.GetFixedDT(), 0.0f);
}

// With only two numbers and no layout subscribed, the event is a pointer move with param 0 and
// unchanged coordinates.
TEST_F(ScriptDbgApi, FireInputEventDefaultsToAPointerMove) {
    EXPECT_TRUE(hub->RunString("qv.dbg.FireInputEvent(100, 50)"));
    ASSERT_EQ(input.events.size(), 1u);
    EXPECT_EQ(input.events[0].type, qV_InputType::PointerMove);
    EXPECT_EQ(input.events[0].code, qV_PointerCode);
    EXPECT_EQ(input.events[0].param, 0);
    EXPECT_FLOAT_EQ(input.events[0].x, 100.0f);
    EXPECT_FLOAT_EQ(input.events[0].y, 50.0f);

    // A key press with a character; coordinates that are no numbers.
    EXPECT_TRUE(hub->RunString("qv.dbg.FireInputEvent('a', nil, 0, 65, 97)"));
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_EQ(input.events[1].type, qV_InputType::KeyDown);
    EXPECT_EQ(input.events[1].code, 65);
    EXPECT_EQ(input.events[1].param, 97);
    EXPECT_EQ(input.events[1].x, -3.4028235e38f);
    EXPECT_EQ(input.events[1].y, -3.4028235e38f);
}

// The layout answers with scale 2 and translation (10, 20), so (5, 7) maps to x = 5·2+10 = 20 and
// y = 7·2+20 = 34. The third argument 3 gives LeftButtonDown, and the journal shows that exactly
// one matrix request was sent.
TEST_F(ScriptDbgApi, FireInputEventMapsThroughTheAnsweredMatrix) {
    std::vector<std::string> journal;
    // Scale 2, then move by (10, 20).
    BusRecorder layout(journal, "layout", AnswerMatrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1}));
    mediator.Subscribe(&qV_Msg::Request_Application_GetMatrix, &layout);
    EXPECT_TRUE(hub->RunString("qv.dbg.FireInputEvent(5, 7, 3)"));
    ASSERT_EQ(input.events.size(), 1u);
    EXPECT_EQ(input.events[0].type, qV_InputType::LeftButtonDown);
    EXPECT_FLOAT_EQ(input.events[0].x, 20.0f);
    EXPECT_FLOAT_EQ(input.events[0].y, 34.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"layout:Request_Application_GetMatrix"}));
    // Unsubscribes before `layout` leaves scope, so the mediator keeps no pointer to it.
    mediator.Unsubscribe(&qV_Msg::Request_Application_GetMatrix, &layout);
}

// Pointer coordinates beyond the int range (numbers that are no Data_Int or
// Data_Float arrive as -3.4028235e38, a layout may scale past the float
// range) reach the cursor clamped; NaN reads as 0.
TEST_F(ScriptDbgApi, PointerPositionsOutsideTheIntRangeReachTheCursorClamped) {
    // A local cursor is installed for the test and removed again at the end.
    qV_Cursor cursor;
    qV_Engine().cursor = &cursor;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* args;
        int32_t x, y;
    };
    // The plain cases truncate toward zero: 100.9 → 100 and 12.9 → 12. 3e9 and 2^31 (kMax + 1)
    // both exceed kMax and read back as kMax.
    const Case cases[] = {
        {"100.9, 50.2", 100, 50},
        {"-7, 12.9", -7, 12},
        {"-5.7, 3", kMin, 3},                  // a negative fraction is no Data_Float
        {"1e30, -1e30", kMax, kMin},           // integral: clamped into a Data_Int
        {"3e9, 2^31", kMax, kMax},             // a cursor at 2^31 still reads back in range
        {"0/0, -(0/0)", 0, 0},                 // NaN
        {"math.huge, -math.huge", kMin, kMin}, // infinities are no Data_Float either
    };
    // SCOPED_TRACE puts the argument text of each case into any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_TRUE(hub->RunString(std::string("qv.dbg.FireInputEvent(") + c.args + ")"));
        EXPECT_EQ(EvalString("return qv.cursor.PosX() .. ' ' .. qv.cursor.PosY()"),
                  std::to_string(c.x) + " " + std::to_string(c.y));
    }

    // Scaled by a layout past the float range: infinities.
    std::vector<std::string> journal;
    // With scale 3e38, x = -2·3e38 = -6e38 lies past the float range and reads back as kMin. y =
    // 0.5·3e38 = 1.5e38 lies above the int32 range and reads back as kMax.
    BusRecorder layout(journal, "layout",
                       AnswerMatrix({3e38f, 0, 0, 0, 0, 3e38f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    mediator.Subscribe(&qV_Msg::Request_Application_GetMatrix, &layout);
    EXPECT_TRUE(hub->RunString("qv.dbg.FireInputEvent(-2, 0.5)"));
    EXPECT_EQ(EvalString("return qv.cursor.PosX() .. ' ' .. qv.cursor.PosY()"),
              std::to_string(kMin) + " " + std::to_string(kMax));
    mediator.Unsubscribe(&qV_Msg::Request_Application_GetMatrix, &layout);
    qV_Engine().cursor = nullptr;
}

// Switching the flag on and off through script sets `loadInThread` on the installed resource hub
// each time.
TEST_F(ScriptDbgApi, TextureLoadingFlagReachesTheResourceHub) {
    qV_ResHub resources;
    qV_Engine().resHub = &resources;
    EXPECT_TRUE(hub->RunString("qv.LoadTexturesInThread(true)"));
    EXPECT_TRUE(resources.loadInThread);
    EXPECT_TRUE(hub->RunString("qv.LoadTexturesInThread(false)"));
    EXPECT_FALSE(resources.loadInThread);
    qV_Engine().resHub = nullptr;
}

// The fixed query answers are compared as strings. GetFPS must be a float and GetNumDrawCalls an
// integer.
TEST_F(ScriptDbgApi, EngineQueriesAndTestMode) {
    EXPECT_EQ(EvalString("return qv.GetEngineVersion()"), "1.4.387.Apr 21 2017");
    EXPECT_EQ(EvalString("return GetPlatform()"), "pc");
    EXPECT_EQ(EvalString("return qv.GetInterfaceParadigm()"), "large");
    EXPECT_EQ(EvalString("return tostring(qv.IsEditor()) .. tostring(EnableStartScreens(1, 2))"),
              "falsetrue");
    EXPECT_EQ(EvalString("return math.type(qv.GetFPS())"), "float");
    EXPECT_EQ(EvalString("return math.type(qv.GetNumDrawCalls())"), "integer");
    // Without a renderer a screenshot is nothing, not an error.
    EXPECT_TRUE(hub->RunString("qv.dbg.Screenshot('/nonexistent/shot')"));

    // GetTestMode returns an integer, 1 after SetTestMode(true). Without a second argument, the
    // test speed becomes 5.
    EXPECT_EQ(EvalString("qv.SetTestMode(true) return math.type(qv.GetTestMode()) .. qv.GetTestMode()"),
              "integer1");
    EXPECT_FLOAT_EQ(facade.GetTestSpeed(), 5.0f);
    EXPECT_TRUE(hub->RunString("qv.SetTestMode(true, 2)"));
    EXPECT_FLOAT_EQ(facade.GetTestSpeed(), 2.0f);
    // SetTestMode() with no arguments turns test mode off and sets the speed back to 5.
    EXPECT_EQ(EvalString("qv.SetTestMode() return qv.GetTestMode()"), "0");
    EXPECT_FALSE(facade.GetTestMode());
    EXPECT_FLOAT_EQ(facade.GetTestSpeed(), 5.0f);
}

// Writes a 9-byte file into a temporary game folder, mounts that folder and installs the file
// manager for the test.
class ScriptFileApi : public ScriptHostTest {
  protected:
    ScriptFileApi() {
        game.Write("assets/data/note.txt", "line\ntwo\n");
        files.Mount(game.Path().string());
        qV_Engine().fileManager = &files;
    }
    ~ScriptFileApi() override { qV_Engine().fileManager = nullptr; }
    TempFolder game;
    // Members are built in declaration order, so `game` exists before its path is used here.
    // XDG_DATA_HOME points into the temporary folder while the fixture lives.
    ScopedEnv xdg{"XDG_DATA_HOME", (game.Path() / "xdg").string()};
    qV_FileManager files;
};

TEST_F(ScriptFileApi, ExistsAndFileText) {
    EXPECT_EQ(EvalString("return tostring(qv.file.IsExist('assets/data/note.txt')) .. "
                         "tostring(qv.file.IsExist('assets/data/none.txt'))"),
              "truefalse");
    // "line\ntwo\n" is 9 bytes; `sub(6)` starts at the sixth byte and gives "two\n".
    EXPECT_EQ(EvalString("local t = qv.file.GetFileText('assets/data/note.txt') return #t .. t:sub(6)"),
              "9two\n");
}

// A missing file yields boolean false and one log line. After SetQuiet(true), the same call yields
// false and logs nothing.
TEST_F(ScriptFileApi, MissingFileTextIsFalseAndReported) {
    LogCapture log;
    EXPECT_EQ(EvalString("local t = qv.file.GetFileText('assets/none.txt') return type(t) .. tostring(t)"),
              "booleanfalse");
    EXPECT_TRUE(log.Contains("Error: file not found assets/none.txt."));
    log.Clear();
    files.SetQuiet(true);
    EXPECT_EQ(EvalString("return tostring(qv.file.GetFileText('assets/none.txt'))"), "false");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ScriptFileApi, TextLargerThanScriptMemoryLeftIsRefused) {
    // `2u << 20` is 2097152 bytes, which is twice the 1 MiB of script memory left after the next
    // line.
    game.Write("assets/data/big.txt", std::string(2u << 20, 'b'));
    hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{1} << 20));
    LogCapture log;
    // The file larger than the remaining memory is refused with false and a log line, while the
    // small file is still read in full.
    EXPECT_EQ(EvalString("return tostring(qv.file.GetFileText('assets/data/big.txt'))"), "false");
    EXPECT_TRUE(log.Contains("Error: qv.file.GetFileText: assets/data/big.txt is 2097152 bytes, more than "
                             "scripts have memory left; refused."));
    EXPECT_EQ(EvalString("return #qv.file.GetFileText('assets/data/note.txt')"), "9");
}

// A call with no arguments, one argument, or a non-integer second argument logs one error each and
// returns no values at all, so `select('#')` counts 0.
TEST_F(ScriptFileApi, HasFreeSpaceChecksItsArguments) {
    LogCapture log;
    // No result at all after a refusal, not even nil.
    EXPECT_EQ(EvalString("return select('#', qv.file.HasFreeSpace())"), "0");
    EXPECT_EQ(EvalString("return select('#', qv.file.HasFreeSpace('save/x'))"), "0");
    EXPECT_EQ(EvalString("return select('#', qv.file.HasFreeSpace('save/x', 1.5))"), "0");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Error: args is empty", "Error: number of args must be 2",
                                        "Error: secong arg must be long int or int"}));
    // Only with a path and an integer does the call return a value: a boolean.
    EXPECT_EQ(EvalString("return type(qv.file.HasFreeSpace('save/x', 10))"), "boolean");
}

} // namespace
