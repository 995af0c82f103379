#include "engine/anim/qV_Animation.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/script/qV_ScriptHub.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(EngineCoreTest, CreatesTheFacadeOnceAndDestroysEverything) {
    ASSERT_EQ(qV_Engine().facade, nullptr);
    ASSERT_TRUE(CreateEngineCore());
    Quovix_Impl* facade = EngineFacade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->GetPublisherName(), "Hollowmere");
    EXPECT_EQ(facade->GetGameName(), "Game");
    EXPECT_FALSE(facade->HasWindow()); // the display comes with Init
    EXPECT_NE(qV_Engine().resHub, nullptr);
    // Cursors described by an animation start it.
    EXPECT_EQ(qV_Cursor::GetAnimationStarter(), &qV_Animation::StartCursorSequence);

    {
        LogCapture log;
        EXPECT_FALSE(CreateEngineCore());
        EXPECT_TRUE(log.Contains("Error: the engine core exists already."));
        EXPECT_EQ(qV_Engine().facade, facade);
    }

    DestroyEngineCore();
    EXPECT_EQ(qV_Engine().facade, nullptr);
    EXPECT_EQ(qV_Engine().resHub, nullptr);
    DestroyEngineCore(); // harmless without a core
    EXPECT_EQ(qV_Engine().facade, nullptr);
}

TEST(EngineCoreTest, ScriptsReachTheBusAndDeferredCallsRunEachFrame) {
    ASSERT_TRUE(CreateEngineCore());
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(qV_Engine().mediator, nullptr);
    // The interface is registered and the message names are exported.
    qV_DataPtr kinds =
        hub->Evaluate("return type(qv.msg.Send) .. ' ' .. tostring(Event_Quovix_ScriptHub_Script_Error)");
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->GetString(), "function Event_Quovix_ScriptHub_Script_Error");

    // A deferred call queued now runs in the next frame's script step.
    ASSERT_TRUE(hub->RunString("ticks = 0"));
    std::unique_ptr<qV_DataScriptFunction> tick = hub->MakeFunction("ticks = ticks + 1");
    hub->CallWithSender(*tick, "test", nullptr, true);
    qV_FrameTime frame{0.016f, 0.016f, 1.0f};
    qV_Engine().facade->Process(frame);
    qV_DataPtr ticks = hub->Evaluate("return ticks");
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks->GetInt(), 1);

    DestroyEngineCore();
    EXPECT_EQ(qV_Engine().scriptHub, nullptr);
    EXPECT_EQ(qV_Engine().mediator, nullptr);
}

// Tests, benchmarks and fuzz targets take a part of the engine through the
// core's own sequence: only the chosen services exist, and a second set over
// the first creates nothing.
TEST(EngineCoreTest, ScopedServicesCreateOnlyTheChosenOnesAndClearThem) {
    LogCapture log;
    {
        qV_EngineServicesScope scope(Service_Messages | Service_Scripts);
        ASSERT_TRUE(scope.Ok());
        const qV_EngineServices& engine = qV_Engine();
        EXPECT_NE(engine.mediator, nullptr);
        EXPECT_NE(engine.scriptHub, nullptr);
        EXPECT_EQ(engine.scene, nullptr);
        EXPECT_EQ(engine.fileManager, nullptr);
        EXPECT_EQ(engine.facade, nullptr);
        // The script interface is registered: qv.msg exists.
        EXPECT_EQ(engine.scriptHub->Evaluate("return type(qv.msg.Send)")->GetString(), "function");

        qV_EngineServicesScope again(Service_Scripts | Service_Scene);
        EXPECT_FALSE(again.Ok());
        EXPECT_EQ(engine.scene, nullptr);
        EXPECT_TRUE(log.Contains("the engine core exists already"));
    }
    const qV_EngineServices& engine = qV_Engine();
    EXPECT_EQ(engine.mediator, nullptr);
    EXPECT_EQ(engine.scriptHub, nullptr);
}
