#include "SceneTestSupport.h"

#include "engine/scene/qV_TimerObj.h"

namespace {

// The base facade with no window: Process and OnInput reach the engine's scene.
class BareFacade : public Quovix {
  public:
    void RunEventLoop() override {}
    void CreateRenderer() override {}
    void DestroyRenderer() override {}
};

class SceneFacade : public SceneFixture {};

TEST_F(SceneFacade, InputAndFramesReachTheSceneWithASyntheticMoveEachFrame) {
    BareFacade facade;
    qV_Object* box = MakeBox("fac_box", 0, 0, 10, 10);
    box->eventHandlers[Event_MDown] = Record("mdown");
    box->eventHandlers[Event_MEnter] = Record("menter");
    box->eventHandlers[Event_MLeave] = Record("mleave");
    auto* timer = static_cast<qV_TimerObj*>(Make("fac_timer", "timer"));
    timer->time = 0.05f;
    timer->playing = true;
    timer->endtrig = Record("end");

    facade.OnInput(PointerEvent(qV_InputType::LeftButtonDown, 5, 5));
    EXPECT_EQ(journal, (std::vector<std::string>{"mdown:fac_box"}));

    // The pointer stays still while the box moves away: the frame's
    // synthetic move notices, and the timer runs out on the third frame.
    box->pos_x = 100;
    box->MarkLocalDirty();
    for (int i = 0; i < 3; ++i) {
        qV_FrameTime ft{0.02f, 0.02f, 0.0f};
        facade.Process(ft);
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"mdown:fac_box", "end:fac_timer"}));
    box->pos_x = 0;
    box->MarkLocalDirty();
    qV_FrameTime ft{0.02f, 0.02f, 0.0f};
    facade.Process(ft);
    EXPECT_EQ(journal.back(), "menter:fac_box");
}

} // namespace
