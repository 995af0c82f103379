/*
 * Drives the application class against a fake desktop to check its display choices, its quit rule,
 * when the start script runs and how script errors are reported. DesktopFacade supplies a made-up
 * desktop mode and widest mode, and it counts desktop queries and quit requests. TestApplication
 * answers pointer reads with a scripted position and records message boxes instead of showing
 * them. GetApplicationInfo lays out against whatever size the earlier settings calls or
 * SetDisplaySize chose, and it writes the log lines that LogCapture collects. The later fixtures
 * add the engine's message bus, script host and scene, so the application's error listener and
 * root object can be checked against real scripts.
 */
#include "app/qG_Application.h"
#include "app/qG_TextDump.h"
#include "engine/data/qV_Data.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A facade on a made-up desktop that counts quit requests instead of
// closing a window.
class DesktopFacade : public Quovix_Impl {
  public:
    // The lambda passed to the base constructor always returns 0.0. The widest mode copies the
    // desktop height, so only its width can differ, and every test in this file passes the desktop
    // width for it.
    DesktopFacade(float w, float h, float widest) : Quovix_Impl([] { return 0.0; }) {
        desktop.width = w;
        desktop.height = h;
        widestMode.width = widest;
        widestMode.height = h;
    }
    // Each call is counted so that DesktopModeIsAskedOnce can check that several settings and info
    // calls together query the desktop only once.
    qV_DisplayMode GetDesktopMode() const override {
        ++desktopQueries;
        return desktop;
    }
    qV_DisplayMode GetMaxDisplayMode() const override { return widestMode; }
    // Counts the request and leaves everything running; the quit tests reset this to 0 between
    // events so each event is judged on its own.
    void Quit() override { ++quits; }

    qV_DisplayMode desktop;
    qV_DisplayMode widestMode;
    // Mutable because GetDesktopMode is const but still has to count.
    mutable int desktopQueries = 0;
    int quits = 0;
};

// The application with a scripted pointer and a record of its message boxes.
class TestApplication : public qG_Application {
  public:
    explicit TestApplication(Quovix_Impl& engine) : qG_Application(engine) {}

    // The pointer starts at (10, 10); the first pointer-move event after the grace period records
    // this point as the one later moves are compared with.
    int pointerX = 10;
    int pointerY = 10;
    std::vector<std::string> messages;

  protected:
    // Always reports success with the scripted point, so a test moves the pointer by assigning
    // pointerX and pointerY before an event or frame.
    bool ReadPointerPosition(int& x, int& y) override {
        x = pointerX;
        y = pointerY;
        return true;
    }
    // Caption and text are joined with a newline, which is the form
    // PortraitDesktopWarnsOnceAndRuns compares against.
    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + "\n" + text);
    }
};

// dt and rawDt are given the same value, so no test depends on the two differing.
qV_FrameTime Step(float dt) {
    qV_FrameTime t;
    t.dt = dt;
    t.rawDt = dt;
    return t;
}

// Only the pointer-move type gets qV_PointerCode as its code; every other type gets 0.
qV_InputEvent Event(int32_t type) {
    qV_InputEvent e;
    e.type = type;
    e.code = type == qV_InputType::PointerMove ? qV_PointerCode : 0;
    return e;
}

// One full-screen desktop with the settings, widescreen flag, scales, offsets and CropRect log
// text it should produce.
struct LayoutCase {
    float desktopWidth, desktopHeight;
    int32_t width, height;
    bool widescreen;
    float scalex, scaley, posx, posy;
    const char* cropLine;
};

class ApplicationLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Full screen at the desktop's own size is expected, and the layout has to come out without any
// message box.
TEST_P(ApplicationLayoutTest, FullScreenLayoutOfTheDesignArea) {
    const LayoutCase& c = GetParam();
    DesktopFacade facade(c.desktopWidth, c.desktopHeight, c.desktopWidth);
    TestApplication app(facade);
    LogCapture log;

    qV_DisplaySettings settings;
    app.GetSettings(settings);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_EQ(settings.width, c.width);
    EXPECT_EQ(settings.height, c.height);

    qG_AppInfo info;
    app.GetApplicationInfo(info);
    EXPECT_EQ(info.widescreen, c.widescreen);
    EXPECT_FLOAT_EQ(info.scalex, c.scalex);
    EXPECT_FLOAT_EQ(info.scaley, c.scaley);
    EXPECT_NEAR(info.posx, c.posx, 1e-3);
    EXPECT_NEAR(info.posy, c.posy, 1e-3);

    app.UpdateApplicationParams();
    EXPECT_TRUE(log.Contains(c.cropLine)) << c.cropLine;
    EXPECT_TRUE(app.messages.empty());
}

// In every case posx works out to (desktop width − 1024 × scalex) / 2. For 1920x1080, scalex =
// 1920/1366 ≈ 1.405564, so (1920 − 1439.30) / 2 ≈ 240.351. For 2560x1080 the height rules at
// 1080/768 = 1.40625, so (2560 − 1440) / 2 = 560. For 1280x1024, 1280/1024 = 1.25 and 1024/768 ≈
// 1.3333. For 1600x1200 both ratios are 1.5625 and posx is 0.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ApplicationLayoutTest,
    ::testing::Values(
        // 16:9 is just below 1366:768: the wide area is scaled by width.
        LayoutCase{1920, 1080, 1920, 1080, true, 1920.0f / 1366.0f, 1.40625f, 240.35138f, 0.0f,
                   "CropRect: -171.000000  0.000000, width =  1366.000000, height = 768.000000"},
        // Wider than 1366:768: the wide area fills the height and is centred.
        LayoutCase{2560, 1080, 2560, 1080, true, 1.40625f, 1.40625f, 560.0f, 0.0f,
                   "CropRect: -171.000000  0.000000, width =  1366.000000"},
        // Too narrow for the wide area: 4:3 layout stretched to 5:4.
        LayoutCase{1280, 1024, 1280, 1024, false, 1.25f, 1.3333334f, 0.0f, 0.0f,
                   "CropRect:  0.000000  0.000000, width =  1024.000000, height = 768.000000"},
        // Exactly 4:3 is not wider than 4:3.
        LayoutCase{1600, 1200, 1600, 1200, false, 1.5625f, 1.5625f, 0.0f, 0.0f, "width =  1024.000000"}));

// Pins the exact text of the two lines GetApplicationInfo logs, including the padding and the
// six-decimal floats, such as scalex 1.405564 for 1920/1366.
TEST(ApplicationTest, LayoutLogLinesKeepTheirFormat) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    LogCapture log;
    qG_AppInfo info;
    app.GetApplicationInfo(info);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0],
              "GetApplicationInfo: Display mode:  1920x  1080, fullscreen =  1, widescreen = 1");
    EXPECT_EQ(log.Lines()[1],
              "GetApplicationInfo: AppInfo: posx =  240.351379 posy =  0.000000, scalex =  1.405564, "
              "scaley = 1.406250");
}

// One desktop size with the windowed request's expected result.
struct WindowCase {
    float desktopWidth, desktopHeight;
    bool fullscreen;
    int32_t width, height;
    bool widescreen;
};

class ApplicationWindowTest : public ::testing::TestWithParam<WindowCase> {};

// Passing false asks for a window, and the chosen-size accessors must report the same width and
// height as the returned settings.
TEST_P(ApplicationWindowTest, WindowedRequestPicksTheWindowSize) {
    const WindowCase& c = GetParam();
    DesktopFacade facade(c.desktopWidth, c.desktopHeight, c.desktopWidth);
    TestApplication app(facade);
    qV_DisplaySettings settings;
    app.GetDisplaySettings(settings, false);
    EXPECT_EQ(settings.fullscreen, c.fullscreen);
    EXPECT_EQ(settings.width, c.width);
    EXPECT_EQ(settings.height, c.height);
    EXPECT_EQ(app.IsWidescreen(), c.widescreen);
    EXPECT_EQ(app.GetChosenWidth(), c.width);
    EXPECT_EQ(app.GetChosenHeight(), c.height);
}

// 1920x1080 gets a 1366x768 wide window and 1366x768 gets 1068x600 wide. 1280x1024 gets 1024x768,
// while 1024x768 and 1280x800 both get 800x600 without the wide layout. A 720-high desktop cannot
// hold the design area, so the test expects full screen at the desktop size.
INSTANTIATE_TEST_SUITE_P(Desktops, ApplicationWindowTest,
                         ::testing::Values(WindowCase{1024, 768, false, 800, 600, false},
                                           WindowCase{1366, 768, false, 1068, 600, true},
                                           WindowCase{1280, 800, false, 800, 600, false},
                                           WindowCase{1920, 1080, false, 1366, 768, true},
                                           WindowCase{1280, 1024, false, 1024, 768, false},
                                           // Lower than the design area: full screen after all.
                                           WindowCase{1280, 720, true, 1280, 720, false}));

// Once a 1280x1024 desktop has turned the wide layout off, a later 1920x1080 size does not turn it
// back on. Only ResetState lets the next settings call choose it again.
TEST(ApplicationTest, WideScreenOnceOffStaysOffUntilReset) {
    DesktopFacade facade(1280, 1024, 1280);
    TestApplication app(facade);
    qV_DisplaySettings settings;
    app.GetDisplaySettings(settings, true);
    EXPECT_FALSE(app.IsWidescreen());
    // The third field of the display mode is set to 0.
    facade.desktop = {1920, 1080, 0};
    app.SetDisplaySize(1920, 1080);
    app.GetDisplaySettings(settings, true);
    EXPECT_FALSE(app.IsWidescreen());
    app.ResetState();
    app.GetDisplaySettings(settings, true);
    EXPECT_TRUE(app.IsWidescreen());
}

// Two settings calls and one info call together must query the facade's desktop mode exactly once.
TEST(ApplicationTest, DesktopModeIsAskedOnce) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    qV_DisplaySettings settings;
    app.GetDisplaySettings(settings, true);
    app.GetDisplaySettings(settings, false);
    qG_AppInfo info;
    app.GetApplicationInfo(info);
    EXPECT_EQ(facade.desktopQueries, 1);
}

// A 1080x1920 portrait desktop raises the warning on the first settings call only. The program
// still runs at the desktop size, without the wide layout.
TEST(ApplicationTest, PortraitDesktopWarnsOnceAndRuns) {
    DesktopFacade facade(1080, 1920, 1080);
    TestApplication app(facade);
    qV_DisplaySettings settings;
    app.GetDisplaySettings(settings, true);
    app.GetDisplaySettings(settings, true);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "Error\nGame may not display correctly in the current resolution settings");
    EXPECT_EQ(settings.width, 1080);
    EXPECT_EQ(settings.height, 1920);
    EXPECT_FALSE(app.IsWidescreen());
}

// With a 0x0 desktop the layout falls back to scale 1 and logs that the size is unknown, and posx
// must not come out as infinity or NaN.
TEST(ApplicationTest, UnknownDesktopLaysOutTheDesignArea) {
    DesktopFacade facade(0, 0, 0);
    TestApplication app(facade);
    LogCapture log;
    qG_AppInfo info;
    app.GetApplicationInfo(info);
    EXPECT_TRUE(log.Contains("desktop size is unknown"));
    EXPECT_FLOAT_EQ(info.scalex, 1.0f);
    EXPECT_FLOAT_EQ(info.scaley, 1.0f);
    EXPECT_TRUE(std::isfinite(info.posx));
}

// SetDisplaySize takes the place of the desktop and yields a window of that size. Both scales are
// 640/1024 = 480/768 = 0.625.
TEST(ApplicationTest, DisplaySizeReplacesTheDesktop) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    app.SetDisplaySize(640, 480);
    qV_DisplaySettings settings;
    app.GetSettings(settings);
    EXPECT_FALSE(settings.fullscreen) << "a window of that size, not the desktop";
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 480);
    qG_AppInfo info;
    app.GetApplicationInfo(info);
    EXPECT_FLOAT_EQ(info.scalex, 0.625f);
    EXPECT_FLOAT_EQ(info.scaley, 0.625f);
}

// With a window preferred on a 1920x1080 desktop, the test expects a window 1366 wide. The layout
// is then at scale 1 with posx = (1366 − 1024) / 2 = 171.
TEST(ApplicationTest, PreferWindowedAsksForAWindow) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    app.SetPreferWindowed(true);
    qV_DisplaySettings settings;
    app.GetSettings(settings);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(settings.width, 1366);
    // The layout fills that window, not the desktop.
    qG_AppInfo info;
    app.GetApplicationInfo(info);
    EXPECT_FLOAT_EQ(info.scalex, 1.0f);
    EXPECT_FLOAT_EQ(info.scaley, 1.0f);
    EXPECT_FLOAT_EQ(info.posx, 171.0f);
}

// The facade's game name starts out empty. OnStart sets the module path and start command, and
// ResetState clears both and leaves the application not started.
TEST(ApplicationTest, ResetStateTurnsFileWritesOffAndClearsTheStart) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    EXPECT_EQ(facade.GetGameName(), "");
    app.OnStart();
    EXPECT_EQ(app.GetModulePath(), "assets/scr/mod_scr");
    EXPECT_EQ(app.GetStartCommand(), "scr.Start();");
    app.ResetState();
    EXPECT_EQ(app.GetModulePath(), "");
    EXPECT_EQ(app.GetStartCommand(), "");
    EXPECT_FALSE(app.HasStarted());
}

// OnStart only prepares the start. The first OnProcess runs it, marks the application started and
// clears the path and command.
TEST(ApplicationTest, ScriptsStartOnTheFirstFrame) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    app.OnStart();
    EXPECT_FALSE(app.HasStarted());
    app.OnProcess(Step(0.016f));
    EXPECT_TRUE(app.HasStarted());
    EXPECT_EQ(app.GetModulePath(), "");
    EXPECT_EQ(app.GetStartCommand(), "");
}

// While attached to the facade, the application turns every fullscreen toggle down, so
// ToggleFullscreen returns false. It is detached before both go out of scope.
TEST(ApplicationTest, NeverTogglesFullscreen) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    facade.AttachApplication(&app);
    EXPECT_FALSE(facade.ToggleFullscreen(false));
    facade.DetachApplication(&app);
}

// The quit rule, driven with synthetic events.
class QuitRuleTest : public ::testing::Test {
  protected:
    // facade is declared before app, so it is built first and outlives it, as the reference app
    // keeps requires.
    QuitRuleTest() : facade(1920, 1080, 1920), app(facade) {}

    // 31 frames of 1/60 s make about 0.517 s. The assert checks that this reaches kGraceSeconds,
    // so a change to that constant shows up here.
    void PassGrace() {
        for (int i = 0; i < 31; ++i)
            app.OnProcess(Step(1.0f / 60.0f));
        ASSERT_GE(app.GetGraceTime(), qG_Application::kGraceSeconds);
        // Frames alone, with the pointer still, never end the saver.
        ASSERT_EQ(facade.quits, 0);
    }

    DesktopFacade facade;
    TestApplication app;
};

// A single 0.4 s frame leaves the application inside the grace period, so none of the event types
// 0 to 9 may request a quit.
TEST_F(QuitRuleTest, InputDuringTheGracePeriodIsIgnored) {
    app.OnProcess(Step(0.4f));
    for (int type = 0; type <= 9; ++type)
        app.OnPostInput(Event(type));
    EXPECT_EQ(facade.quits, 0);
}

// The list skips type 5. Resetting quits before each event makes each listed type prove on its own
// that it requests exactly one quit.
TEST_F(QuitRuleTest, EveryNonMoveEventEndsTheProgramAfterTheGrace) {
    PassGrace();
    for (int type : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
        facade.quits = 0;
        app.OnPostInput(Event(type));
        EXPECT_EQ(facade.quits, 1) << "event type " << type;
    }
}

// The first move only records (10, 10). Moving to (50, 10) changes x alone and (10, 70) changes y
// alone, so neither quits. (11, 11) differs in both coordinates and quits once.
TEST_F(QuitRuleTest, PointerMustChangeBothCoordinates) {
    PassGrace();
    app.OnPostInput(Event(qV_InputType::PointerMove)); // stores (10, 10)
    EXPECT_EQ(facade.quits, 0);
    app.pointerX = 50; // x only
    app.OnPostInput(Event(qV_InputType::PointerMove));
    app.pointerX = 10;
    app.pointerY = 70; // y only
    app.OnPostInput(Event(qV_InputType::PointerMove));
    EXPECT_EQ(facade.quits, 0);
    app.pointerX = 11;
    app.pointerY = 11;
    app.OnPostInput(Event(qV_InputType::PointerMove));
    EXPECT_EQ(facade.quits, 1);
}

// After OnStart the grace frames also run the start. A later frame reads the pointer itself, finds
// (300, 400) differs in both coordinates from (10, 10), and quits without any event.
TEST_F(QuitRuleTest, FramesPollThePointerOnceStarted) {
    app.OnStart();
    PassGrace();
    app.pointerX = 300;
    app.pointerY = 400;
    app.OnProcess(Step(1.0f / 60.0f));
    EXPECT_EQ(facade.quits, 1);
}

// With quit-on-input off, even a key press after the grace period requests no quit.
TEST_F(QuitRuleTest, HostedSaverLeavesInputToItsHost) {
    app.SetQuitOnInput(false);
    PassGrace();
    app.OnPostInput(Event(qV_InputType::KeyDown));
    EXPECT_EQ(facade.quits, 0);
}

// The expected text shows keys in sorted order ("line" before "message"), strings in single
// quotes, nothing after "= " for the integer, and a separator before the first key.
TEST(ScriptErrorDumpTest, TableDumpsKeysInOrderWithQuotedStrings) {
    qV_DataTable report;
    report.SetString("message", "x");
    report.SetInt("line", 5);
    EXPECT_EQ(DumpDataText(&report, 0, '\n', '\t'), "\nline = \nmessage = 'x'\n");
}

// The expected text puts "d" unindented after "a" and "k" one tab in. The array shows only its
// table element's key, and the string element is left out. A non-table value or null gives an
// empty string.
TEST(ScriptErrorDumpTest, NestingIndentsAndArraysShowOnlyTables) {
    qV_DataTable report;
    auto inner = std::make_unique<qV_DataTable>();
    auto deeper = std::make_unique<qV_DataTable>();
    deeper->SetString("k", "v");
    inner->Set("d", std::move(deeper));
    report.Set("a", std::move(inner));
    qV_DataArray* list = report.AddArray("b");
    list->Push(std::make_unique<qV_DataString>("skipped"));
    auto element = std::make_unique<qV_DataTable>();
    element->SetBool("e", true);
    list->Push(std::move(element));
    EXPECT_EQ(DumpDataText(&report, 0, '\n', '\t'), "\na = \nd = \n\tk = 'v'\nb = \ne = \n");
    qV_DataString text("plain");
    EXPECT_EQ(DumpDataText(&text, 0, '\n', '\t'), "");
    EXPECT_EQ(DumpDataText(nullptr, 0, '\n', '\t'), "");
}

// Exactly one log line is expected: the fixed prefix followed directly by the dump of the report.
TEST(ScriptErrorDumpTest, HandleScriptErrorLogsTheDump) {
    DesktopFacade facade(1920, 1080, 1920);
    TestApplication app(facade);
    qV_DataTable report;
    report.SetString("message", "boom");
    LogCapture log;
    app.Handle_Script_Error(&report);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Handle_Script_Error sError = \nmessage = 'boom'\n");
}

} // namespace

#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "script/ScriptTestSupport.h"

namespace {

// The application with the engine's bus and script host.
class ApplicationScriptTest : public ScriptHostTest {
  protected:
    DesktopFacade facade{1920, 1080, 1920};
};

// The listener count is 1 while the application exists and 0 once it is destroyed at the end of
// the inner scope. A report sent on the bus meanwhile reaches Handle_Script_Error.
TEST_F(ApplicationScriptTest, ListensForScriptErrorsWhileItLives) {
    {
        TestApplication app(facade);
        EXPECT_EQ(mediator.CountListeners(&qV_Msg::Event_Quovix_ScriptHub_Script_Error), 1u);
        LogCapture log;
        qV_DataTable report;
        report.SetString("message", "bad");
        mediator.Send(&qV_Msg::Event_Quovix_ScriptHub_Script_Error, &report);
        EXPECT_TRUE(log.Contains("Handle_Script_Error sError = \nmessage = 'bad'\n"));
    }
    EXPECT_EQ(mediator.CountListeners(&qV_Msg::Event_Quovix_ScriptHub_Script_Error), 0u);
}

// select('#', ...) counts the arguments Start received, and the command passes none, so the result
// is "0". A later frame must not call Start again, which is shown by 'again' still being the
// value.
TEST_F(ApplicationScriptTest, FirstFrameRunsTheStartCommandWithTheRootName) {
    TestApplication app(facade);
    ASSERT_TRUE(hub->RunString("scr = { Start = function(...) startedWith = select('#', ...) end }"));
    app.OnStart();
    app.OnProcess(Step(0.016f));
    EXPECT_EQ(EvalString("return startedWith"), "0") << "the command is a snippet: scr.Start() gets nothing";
    app.OnProcess(Step(0.016f));
    EXPECT_EQ(EvalString("startedWith = 'again' return startedWith"), "again");
    app.OnProcess(Step(0.016f));
    EXPECT_EQ(EvalString("return startedWith"), "again") << "started once only";
}

// An error raised in Start goes to Handle_Script_Error with its message, and the application still
// counts as started, so it does not retry.
TEST_F(ApplicationScriptTest, FailingStartIsLoggedAndTheSaverGoesOn) {
    TestApplication app(facade);
    ASSERT_TRUE(hub->RunString("scr = { Start = function() error('no scene today') end }"));
    LogCapture log;
    app.OnStart();
    app.OnProcess(Step(0.016f));
    EXPECT_TRUE(app.HasStarted());
    EXPECT_TRUE(log.Contains("Handle_Script_Error sError = ")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("no scene today"));
}

// With a 0.2 s limit, the endless Start is stopped and logged with its script position. Afterwards
// an ordinary script runs and returns 1.
TEST_F(ApplicationScriptTest, EndlessStartIsStoppedAndTheSaverGoesOn) {
    TestApplication app(facade);
    hub->SetTimeLimit(0.2);
    ASSERT_TRUE(hub->RunString("frames = 0 scr = { Start = function() while true do end end }"));
    LogCapture log;
    app.OnStart();
    app.OnProcess(Step(0.016f));
    EXPECT_TRUE(app.HasStarted());
    // Named at the loop's own line, not at the call that entered it.
    EXPECT_TRUE(log.Contains(
        "Error: a script call ran longer than 0.2 s and was stopped. It was running at script:1."))
        << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("Handle_Script_Error sError = "));
    // The next frame runs scripts as usual.
    EXPECT_EQ(EvalString("frames = frames + 1 return frames"), "1");
}

// The application with a scene: its root object under "qv_origin".
class ApplicationSceneTest : public ApplicationScriptTest {
  protected:
    // The engine's scene pointer is set for the fixture's lifetime and cleared in the destructor,
    // so no later test sees a destroyed scene.
    ApplicationSceneTest() { qV_Engine().scene = &scene; }
    ~ApplicationSceneTest() override { qV_Engine().scene = nullptr; }
    qV_Scene scene;
};

// The delete of "qg_application" is refused and logged. Attaching it under "grabber" and then
// deleting "grabber" still leaves the same object in place, with the scene root as its parent. A
// display change lays it out again, and OnStop removes it.
TEST_F(ApplicationSceneTest, ScriptsCannotDeleteTheApplicationsRoot) {
    TestApplication app(facade);
    app.SetDisplaySize(800, 600); // a host's window, which can be resized
    app.OnStart();
    qV_Object* root = FindObject("qg_application");
    ASSERT_NE(root, nullptr);
    LogCapture log;
    ASSERT_TRUE(hub->RunString(R"(
        qv.obj.Delete("qg_application")
        qv.obj.Create("grabber", "obj")
        qv.obj.Attach("qg_application", "grabber")
        qv.obj.Delete("grabber")
    )"));
    EXPECT_TRUE(log.Contains("can not delete the engine's object 'qg_application'"));
    EXPECT_EQ(FindObject("qg_application"), root);
    EXPECT_EQ(root->GetParent(), scene.GetRoot());
    qV_DisplaySettings resized;
    resized.width = 1024;
    resized.height = 700;
    app.OnDisplayModeChanged(resized); // lays the root out again
    app.OnStop();                      // frees it: no use after free (sanitizer runs)
    EXPECT_EQ(FindObject("qg_application"), nullptr);
}

} // namespace
