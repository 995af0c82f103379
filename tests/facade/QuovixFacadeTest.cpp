/*
 * Drives the Quovix facade through a subclass whose subsystem hooks only append to a journal, so
 * each test can compare the exact order of listener callbacks and of scene, script and cursor
 * calls. The fixture holds three recording listeners that are always registered in the order A, B,
 * C. The tests cover the pre and post walks for process, input and draw, listeners added or
 * removed in the middle of a walk, fullscreen toggling, activation and device reset. They also
 * cover the Init and Run lifecycle with an attached application, and the frame-rate settings with
 * their history of raw steps.
 */
#include "engine/facade/Quovix.h"
#include "support/FacadeJournal.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The base facade with its subsystem hooks writing to the journal.
class JournalFacade : public Quovix {
  public:
    explicit JournalFacade(Journal& journal) : journal_(journal) {}

    // Returns as soon as it has journaled, so Run goes straight on to shutting down.
    void RunEventLoop() override { journal_.push_back("loop"); }
    void CreateRenderer() override { journal_.push_back("createrenderer"); }
    // Records nothing, which keeps renderer teardown out of the lifecycle journal.
    void DestroyRenderer() override {}

    using Quovix::drawListeners;
    using Quovix::DrawListenersAndScene;
    using Quovix::inputListeners;
    using Quovix::processListeners;

  private:
    // The event type is journaled as its integer, for example scene:input:0 for KeyDown and
    // scene:input:1 for Character.
    void SendInputToScene(const qV_InputEvent& e) override {
        journal_.push_back("scene:input:" + std::to_string(e.type));
    }
    void TellCursorPointer(const qV_InputEvent& e) override {
        journal_.push_back("cursor:" + std::to_string(e.type));
    }
    void FeedSceneSyntheticMove() override { journal_.push_back("scene:move"); }
    void RunScriptFrame() override { journal_.push_back("scripts"); }
    void ProcessScene(const qV_FrameTime&) override { journal_.push_back("scene:update"); }
    void DrawScene() override { journal_.push_back("scene:draw"); }
    void NotifySceneDeviceRestored() override { journal_.push_back("scene:restored"); }
    void ReleaseUnusedResources() override { journal_.push_back("resources:release"); }

    Journal& journal_;
};

// Members are built in declaration order, so journal exists before the facade and the listeners
// that keep a reference to it.
class FacadeWalkTest : public testing::Test {
  protected:
    Journal journal;
    JournalFacade facade{journal};
    RecordingListener a{"A", journal};
    RecordingListener b{"B", journal};
    RecordingListener c{"C", journal};

    void AddProcess() {
        for (auto* l : {&a, &b, &c})
            facade.AddProcessListener(l);
    }
    void AddInput() {
        for (auto* l : {&a, &b, &c})
            facade.AddInputListener(l);
    }
    void AddDraw() {
        for (auto* l : {&a, &b, &c})
            facade.AddDrawListener(l);
    }
    void ProcessFrame() {
        // The tests using this helper compare only call order, not timing.
        qV_FrameTime frameTime{0.02f, 0.02f, 1.0f};
        facade.Process(frameTime);
    }
};

TEST_F(FacadeWalkTest, ProcessCallsEveryoneThenFeedsScriptsAndScene) {
    AddProcess();
    ProcessFrame();
    // A full frame runs every pre-process, then every process, and only then the synthetic move,
    // the scripts and the scene update.
    EXPECT_EQ(journal, (Journal{"preprocess A", "preprocess B", "preprocess C", "process A", "process B",
                                "process C", "scene:move", "scripts", "scene:update"}));
}

TEST_F(FacadeWalkTest, RefusedPreProcessStopsThePreWalkAndSkipsTheScene) {
    AddProcess();
    // B's refusal ends the pre-process walk before C. Every listener still gets process, but the
    // scene steps are skipped.
    b.answer = false;
    ProcessFrame();
    EXPECT_EQ(journal, (Journal{"preprocess A", "preprocess B", "process A", "process B", "process C"}));
}

TEST_F(FacadeWalkTest, ProcessListenerRemovingItselfMissesOnlyItsOwnProcess) {
    AddProcess();
    // A drops out during its own pre-process. The pre walk still reaches B and C, and A gets no
    // process call.
    a.duringPre = [&] { facade.RemoveProcessListener(&a); };
    ProcessFrame();
    EXPECT_EQ(journal, (Journal{"preprocess A", "preprocess B", "preprocess C", "process B", "process C",
                                "scene:move", "scripts", "scene:update"}));
}

TEST_F(FacadeWalkTest, ProcessListenerRemovingOthersTakesThemOutOfThisFrame) {
    AddProcess();
    // B removes the one before it (already pre-processed) and the one after it.
    b.duringPre = [&] {
        facade.RemoveProcessListener(&a);
        facade.RemoveProcessListener(&c);
    };
    ProcessFrame();
    // A was removed after its pre-process and C before its own, so neither is called again this
    // frame.
    EXPECT_EQ(journal, (Journal{"preprocess A", "preprocess B", "process B", "scene:move", "scripts",
                                "scene:update"}));
}

TEST_F(FacadeWalkTest, ProcessListenerAddedDuringTheWalkStartsNextFrame) {
    facade.AddProcessListener(&a);
    // B, added mid-walk, joins only from the next frame. Clearing duringPre stops A from adding B
    // a second time.
    a.duringPre = [&] {
        facade.AddProcessListener(&b);
        a.duringPre = nullptr;
    };
    ProcessFrame();
    EXPECT_EQ(journal, (Journal{"preprocess A", "process A", "scene:move", "scripts", "scene:update"}));
    journal.clear();
    ProcessFrame();
    EXPECT_EQ(journal, (Journal{"preprocess A", "preprocess B", "process A", "process B", "scene:move",
                                "scripts", "scene:update"}));
}

TEST_F(FacadeWalkTest, RefusingInputListenerKeepsTheEventFromLaterListenersAndTheScene) {
    AddInput();
    b.answer = false;
    // KeyDown journals as type 0. B's refusal stops the pre-input walk and keeps the event from
    // the scene, yet post-input still runs for each listener that had pre-input.
    facade.OnInput(qV_InputEvent{qV_InputType::KeyDown, 65, 0, 0, 0, false});
    EXPECT_EQ(journal, (Journal{"preinput:0 A", "preinput:0 B", "postinput:0 A", "postinput:0 B"}));
}

TEST_F(FacadeWalkTest, AcceptedInputReachesTheSceneBetweenTheWalks) {
    AddInput();
    // Character, type 1, reaches the scene between the end of the pre walk and the start of the
    // post walk.
    facade.OnInput(qV_InputEvent{qV_InputType::Character, 0, 'x', 0, 0, false});
    EXPECT_EQ(journal, (Journal{"preinput:1 A", "preinput:1 B", "preinput:1 C", "scene:input:1",
                                "postinput:1 A", "postinput:1 B", "postinput:1 C"}));
}

TEST_F(FacadeWalkTest, InputListenerThatLeavesDuringTheWalkIsNotCalledAgain) {
    AddInput();
    // A leaves (and might be destroyed): no post-input for it, and B, now
    // first in the list, is not skipped.
    a.duringPre = [&] { facade.RemoveInputListener(&a); };
    facade.OnInput(qV_InputEvent{qV_InputType::KeyUp, 65, 0, 0, 0, false});
    EXPECT_EQ(journal, (Journal{"preinput:2 A", "preinput:2 B", "preinput:2 C", "scene:input:2",
                                "postinput:2 B", "postinput:2 C"}));
}

TEST_F(FacadeWalkTest, DrawListenerRemovingALaterOneSkipsIt) {
    AddDraw();
    // Removing B during A's pre-draw takes B out of both the pre and the post walk of this same
    // draw.
    a.duringPre = [&] { facade.RemoveDrawListener(&b); };
    facade.DrawListenersAndScene(nullptr);
    EXPECT_EQ(journal, (Journal{"predraw A", "predraw C", "scene:draw", "postdraw A", "postdraw C"}));
}

TEST_F(FacadeWalkTest, OnlyPointerButtonAndMoveEventsUpdateTheCursor) {
    // Only types 3, 4 and 5 reach TellCursorPointer, and when they do, that call is the first
    // journal entry, ahead of any listener or scene call.
    for (int32_t type = 0; type <= 9; ++type) {
        journal.clear();
        facade.OnInput(qV_InputEvent{type, 0, 0, 0, 0, false});
        const bool toldCursor = !journal.empty() && journal.front() == "cursor:" + std::to_string(type);
        EXPECT_EQ(toldCursor, type == 3 || type == 4 || type == 5) << "event type " << type;
    }
}

TEST_F(FacadeWalkTest, RefusingDrawListenerKeepsTheSceneUndrawn) {
    AddDraw();
    // As with input, a refusal skips the later pre-draws and the scene, while post-draw runs for
    // those that pre-drew. Answering true again restores the full walk.
    b.answer = false;
    facade.DrawListenersAndScene(nullptr);
    EXPECT_EQ(journal, (Journal{"predraw A", "predraw B", "postdraw A", "postdraw B"}));
    journal.clear();
    b.answer = true;
    facade.DrawListenersAndScene(nullptr);
    EXPECT_EQ(journal, (Journal{"predraw A", "predraw B", "predraw C", "scene:draw", "postdraw A",
                                "postdraw B", "postdraw C"}));
}

TEST_F(FacadeWalkTest, DrawWithoutRendererDoesNothing) {
    AddDraw();
    // Run never ran in this fixture, so no renderer exists and Draw reaches neither the listeners
    // nor the scene.
    facade.Draw();
    EXPECT_TRUE(journal.empty());
}

TEST_F(FacadeWalkTest, ToggleRefusedTellsOnlyTheApprovingListenersAndKeepsTheMode) {
    // Attaching the application before AddDraw puts it ahead of A, B and C in the draw list, so it
    // is asked first.
    RecordingApp app("App", journal, qV_DisplaySettings{false, 800, 600, "t"});
    facade.AttachApplication(&app);
    AddDraw();
    b.answer = false;
    journal.clear();
    // B refuses, so C is never asked. Only App and A, the ones that approved, hear toggled with 0,
    // and the mode stays windowed.
    EXPECT_FALSE(facade.ToggleFullscreen(true));
    EXPECT_EQ(journal,
              (Journal{"cantoggle:1 App", "cantoggle:1 A", "cantoggle:1 B", "toggled:0 App", "toggled:0 A"}));
    EXPECT_FALSE(facade.IsFullscreen());
    facade.DetachApplication(&app);
}

TEST_F(FacadeWalkTest, ToggleApprovedChangesTheModeWithTheApplicationsSettings) {
    RecordingApp app("App", journal, qV_DisplaySettings{false, 800, 600, "t"});
    facade.AttachApplication(&app);
    facade.AddDrawListener(&a);
    journal.clear();
    // After every approval the facade reads the application's display settings, reports the new
    // mode to each draw listener and then reports the toggle. The 800x600 comes from those
    // settings.
    EXPECT_TRUE(facade.ToggleFullscreen(true));
    EXPECT_EQ(journal, (Journal{"cantoggle:1 App", "cantoggle:1 A", "displaysettings:1 App",
                                "mode:800x600 App", "mode:800x600 A", "toggled:1 App", "toggled:1 A"}));
    EXPECT_TRUE(facade.IsFullscreen());
    EXPECT_EQ(facade.GetWidth(), 800);
    facade.DetachApplication(&app);
}

TEST_F(FacadeWalkTest, ToggleWithoutApplicationFails) {
    facade.AddDrawListener(&a);
    // With no application, the toggle fails even after A approves, and A is told it failed.
    EXPECT_FALSE(facade.ToggleFullscreen(true));
    EXPECT_EQ(journal, (Journal{"cantoggle:1 A", "toggled:0 A"}));
}

TEST_F(FacadeWalkTest, ActivationAndDeactivationNotifyListenersAroundTheEvent) {
    AddInput();
    // Activation notifies each listener first and then walks its event, type 8, like any input.
    // Deactivation walks its event, type 9, first, then notifies the listeners and finally
    // releases unused resources.
    facade.OnActivate();
    EXPECT_EQ(journal,
              (Journal{"activate A", "activate B", "activate C", "preinput:8 A", "preinput:8 B",
                       "preinput:8 C", "scene:input:8", "postinput:8 A", "postinput:8 B", "postinput:8 C"}));
    journal.clear();
    facade.OnDeactivate();
    EXPECT_EQ(journal, (Journal{"preinput:9 A", "preinput:9 B", "preinput:9 C", "scene:input:9",
                                "postinput:9 A", "postinput:9 B", "postinput:9 C", "deactivate A",
                                "deactivate B", "deactivate C", "resources:release"}));
}

TEST_F(FacadeWalkTest, AfterDeviceResetRestoresSceneThenDrawListeners) {
    AddDraw();
    // The scene is restored before any draw listener hears of the reset.
    facade.AfterDeviceReset();
    EXPECT_EQ(journal, (Journal{"scene:restored", "restored A", "restored B", "restored C"}));
}

TEST(FacadeLifecycleTest, InitAttachesAllFacesAndRunShutsDownInOrder) {
    Journal journal;
    JournalFacade facade(journal);
    RecordingListener early("Early", journal);
    facade.AddDrawListener(&early);
    RecordingApp app("App", journal, qV_DisplaySettings{false, 640, 480, "t"});

    facade.Run(&app);
    // The display exists (and draw listeners hear of it) before the
    // application is attached; OnStart comes last.
    EXPECT_EQ(journal, (Journal{"mode:640x480 Early", "createrenderer", "start App", "loop", "stop App"}));
    EXPECT_EQ(facade.GetWidth(), 640);
    EXPECT_EQ(facade.GetHeight(), 480);
    EXPECT_EQ(facade.GetApplication(), &app);
    // Run leaves the application attached as a draw, input and process listener. In the draw list
    // it comes after the listener added earlier.
    EXPECT_EQ(facade.drawListeners, (std::vector<qV_DrawListener*>{&early, &app}));
    EXPECT_EQ(facade.inputListeners, (std::vector<qV_InputListener*>{&app}));
    EXPECT_EQ(facade.processListeners, (std::vector<qV_ProcessListener*>{&app}));
}

TEST(FacadeLifecycleTest, InitWithAnotherApplicationReplacesTheFacesOfTheFirst) {
    Journal journal;
    JournalFacade facade(journal);
    RecordingApp first("First", journal, qV_DisplaySettings{false, 640, 480, "t"});
    RecordingApp second("Second", journal, qV_DisplaySettings{false, 320, 200, "t"});
    facade.Init(&first);
    // The second Init takes the first application out of all three lists before attaching the
    // second.
    facade.Init(&second);
    EXPECT_EQ(facade.drawListeners, (std::vector<qV_DrawListener*>{&second}));
    EXPECT_EQ(facade.inputListeners, (std::vector<qV_InputListener*>{&second}));
    EXPECT_EQ(facade.processListeners, (std::vector<qV_ProcessListener*>{&second}));
    // Init again without an application reuses the attached one, without
    // attaching it twice.
    facade.Init(nullptr);
    EXPECT_EQ(facade.processListeners, (std::vector<qV_ProcessListener*>{&second}));
    facade.DetachApplication(&second);
    EXPECT_TRUE(facade.drawListeners.empty());
    // Detaching empties the draw list and clears the application pointer.
    EXPECT_EQ(facade.GetApplication(), nullptr);
}

TEST(FacadeLifecycleTest, InitWithoutAnyApplicationDoesNothing) {
    Journal journal;
    JournalFacade facade(journal);
    // With no application passed and none attached, Init touches no hook at all.
    facade.Init(nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST(FacadeSettingsTest, DefaultsAndSimpleValues) {
    Journal journal;
    JournalFacade facade(journal);
    // The default interval is one sixtieth of a second as a float, and the fixed step defaults to
    // -1.
    EXPECT_EQ(facade.GetFrameInterval(), 0.016666668f);
    EXPECT_EQ(facade.GetFixedDT(), -1.0f);
    EXPECT_EQ(facade.GetAuxValue(), 1.0f);
    EXPECT_EQ(facade.GetPublisherName(), "Hollowmere");
    EXPECT_EQ(facade.GetGameName(), "Game");
    EXPECT_EQ(facade.GetLanguage(), "");
    EXPECT_FALSE(facade.GetTestMode());
    EXPECT_EQ(facade.GetTestSpeed(), 5.0f);
    EXPECT_EQ(facade.GetInterfaceOrientation(), "undefined");
    facade.SetAuxValue(0.25f);
    EXPECT_EQ(facade.GetAuxValue(), 0.25f);
}

TEST(FacadeSettingsTest, SetFPSChangesTheIntervalAndRejectsNonsense) {
    Journal journal;
    JournalFacade facade(journal);
    facade.SetFPS(30.0f);
    EXPECT_FLOAT_EQ(facade.GetFrameInterval(), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(facade.GetFPS(), 30.0f);
    // Zero, negative, NaN and infinite rates are each rejected with a logged error, and each
    // leaves the 30 FPS interval in place.
    for (float bad :
         {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        LogCapture log;
        facade.SetFPS(bad);
        EXPECT_FLOAT_EQ(facade.GetFrameInterval(), 1.0f / 30.0f) << bad;
        EXPECT_TRUE(log.Contains("Error: Quovix::SetFPS")) << bad;
    }
}

TEST(FacadeSettingsTest, AverageFPSFollowsTheLastSixtyRawSteps) {
    Journal journal;
    JournalFacade facade(journal);
    EXPECT_EQ(facade.GetAverageFPS(), 0.0f); // nothing measured yet
    for (int i = 0; i < 60; ++i) {
        // The average uses rawDt from each Process call: 60 steps of 0.02 s give 60 / 1.2 = 50.
        qV_FrameTime frameTime{0.02f, 0.02f, 0.0f};
        facade.Process(frameTime);
    }
    EXPECT_NEAR(facade.GetAverageFPS(), 50.0f, 0.01f);
    // Half the ring replaced by slower frames: 60 / (30 * 0.02 + 30 * 0.04).
    for (int i = 0; i < 30; ++i) {
        qV_FrameTime frameTime{0.04f, 0.04f, 0.0f};
        facade.Process(frameTime);
    }
    EXPECT_NEAR(facade.GetAverageFPS(), 60.0f / 1.8f, 0.01f);
}

TEST(FacadeSettingsTest, HistoryRecordsTheAdjustedRawStep) {
    Journal journal;
    JournalFacade facade(journal);
    // With a fixed step set, Process overwrites both dt and rawDt in the caller's frame time, and
    // the history keeps the overwritten value. The average is therefore 1 / 0.1 = 10 rather than 1
    // / 0.5 = 2.
    facade.SetFixedDT(0.1f);
    for (int i = 0; i < 60; ++i) {
        qV_FrameTime frameTime{0.02f, 0.5f, 0.0f};
        facade.Process(frameTime);
        EXPECT_EQ(frameTime.dt, 0.1f);
        EXPECT_EQ(frameTime.rawDt, 0.1f);
    }
    EXPECT_NEAR(facade.GetAverageFPS(), 10.0f, 0.01f);
}

} // namespace
