/*
 * Tests of pointer input on plain objects that have input rectangles, driven through the fixture's
 * Input and Frame helpers. Each test builds boxes and arms their handlers with Watch, then sends
 * synthetic pointer events. It compares the journal of "event:sender" entries in order, and reads
 * PointerTargets().dragged for the drag state. Together the tests cover stacking by pos_z,
 * transforms, crop rectangles and the input flag, the realdrag threshold, refused drops and
 * mouse-up waiters.
 */
#include "SceneTestSupport.h"

namespace {

using T = std::vector<std::string>;
// Short names for the three pointer event types the tests send.
constexpr int kDown = qV_InputType::LeftButtonDown;
constexpr int kUp = qV_InputType::LeftButtonUp;
constexpr int kMove = qV_InputType::PointerMove;

class SceneInput : public SceneFixture {
  protected:
    // Every handler slot of o records into the journal.
    void Watch(qV_Object* o) {
        // The names follow the handler slot order, so the entry written by slot i is labelled with
        // names[i].
        const char* names[] = {"mdown",       "mup",       "menter",   "mleave", "menter_drag",
                               "mleave_drag", "startdrag", "dragdrop", "drag"};
        for (int i = 0; i < Event_SlotCount; ++i)
            o->eventHandlers[i] = Record(names[i]);
    }
};

// The boxes overlap on 50..100: (75, 75) lies in both and goes to the one with the higher pos_z,
// while (25, 25) lies only in the lower box.
TEST_F(SceneInput, TopmostSiblingTakesTheClick) {
    qV_Object* low = MakeBox("in_low", 0, 0, 100, 100);
    qV_Object* high = MakeBox("in_high", 50, 50, 100, 100);
    low->pos_z = 1;
    high->pos_z = 2;
    Frame();
    Watch(low);
    Watch(high);
    Input(kDown, 75, 75);
    EXPECT_EQ(journal, (T{"mdown:in_high"}));
    journal.clear();
    Input(kDown, 25, 25);
    EXPECT_EQ(journal, (T{"mdown:in_low"}));
}

TEST_F(SceneInput, RotatedAndScaledObjectsHitWhereTheyAreDrawn) {
    qV_Object* o = MakeBox("in_rot", 0, 0, 10, 10);
    o->pos_x = 100;
    o->pos_y = 100;
    o->scale_x = 4;
    // With scale_x 4 the box spans local x 0..40; the quarter turn maps that to y -40..0, and the
    // move by (100, 100) gives x 100..110 and y 60..100.
    o->ang = 1.5707964f; // (x, y) -> (y, -x): the box now spans y 60..100
    o->MarkLocalDirty();
    Watch(o);
    // (105, 70) is inside x 100..110 and y 60..100, but (105, 105) is below 100, so only one mdown
    // is journalled.
    Input(kDown, 105, 70);
    Input(kDown, 105, 105);
    EXPECT_EQ(journal, (T{"mdown:in_rot"}));
}

TEST_F(SceneInput, CropRectAndInputOffHideChildren) {
    qV_Object* parent = MakeBox("in_crop", 0, 0, 50, 50);
    parent->cropRectSet = true;
    parent->cropRect = {0, 0, 50, 50};
    qV_Object* child = MakeBox("in_cropchild", 0, 0, 200, 200, parent);
    Watch(parent);
    Watch(child);
    Input(kDown, 100, 100); // drawn there, but outside the crop
    EXPECT_TRUE(journal.empty());
    // Both rectangles contain (10, 10), but only the child takes the press.
    Input(kDown, 10, 10);
    EXPECT_EQ(journal, (T{"mdown:in_cropchild"}));
    journal.clear();
    // Turning input off on the parent also silences the child, whose own flag is left on.
    parent->input = false;
    Input(kDown, 10, 10);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SceneInput, RealdragPressWithoutMovingClicksButNeverDrags) {
    qV_Object* o = MakeBox("in_real", 0, 0, 100, 100);
    o->drag = o->realdrag = true;
    Watch(o);
    Input(kMove, 10, 10);
    Input(kDown, 10, 10);
    // A move of (2, 1) from the press point still counts as a click, while the move of (3, 0)
    // below starts a drag.
    Input(kMove, 12, 11); // within 2 units
    Input(kUp, 12, 11);
    EXPECT_EQ(journal, (T{"menter:in_real", "mdown:in_real", "mup:in_real"}));
    EXPECT_EQ(PointerTargets().dragged, nullptr);

    journal.clear();
    Input(kDown, 10, 10);
    Input(kMove, 13, 10); // more than 2: the drag starts
    EXPECT_EQ(PointerTargets().dragged, o);
    Input(kUp, 13, 10); // a realdrag object drops on release
    // dragged is read only after a frame has run, because the later test shows a drop staying
    // pending until Process.
    Frame();
    EXPECT_EQ(PointerTargets().dragged, nullptr);
    // Nothing was hovered during the drag (the dragged object is never hit);
    // the next move hovers it again.
    Input(kMove, 13, 10);
    // Once the drag starts the object gets mleave, since the dragged object is never hit; it gets
    // menter again only on the first move after the drop.
    EXPECT_EQ(journal, (T{"mdown:in_real", "mleave:in_real", "startdrag:in_real", "drag:in_real",
                          "dragdrop:in_real", "menter:in_real"}));
}

TEST_F(SceneInput, DragStateMachineWithHoverChangesAndDoNotDrop) {
    qV_Object* token = MakeBox("in_token", 0, 0, 20, 20);
    token->drag = true;
    token->pos_z = 1;
    qV_Object* target = MakeBox("in_target", 100, 0, 50, 50);
    Frame();
    Watch(token);
    Watch(target);
    Input(kMove, 5, 5);
    Input(kDown, 5, 5);
    // Without realdrag, the press alone starts the drag, before any move.
    EXPECT_EQ(PointerTargets().dragged, token);
    // The dragged object follows the pointer and is never hit itself.
    Input(kMove, 120, 10);
    float x, y;
    qV_DrawParams p;
    token->GetDrawParams(p, qV_DrawParams{}, 0);
    // The local origin lands exactly on the pointer at (120, 10), not offset by the (5, 5) grab
    // point.
    p.matrix.TransformPoint(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 120.0f);
    EXPECT_FLOAT_EQ(y, 10.0f);
    EXPECT_EQ(journal, (T{"menter:in_token", "mdown:in_token", "mleave:in_token", "startdrag:in_token",
                          "drag:in_token", "menter_drag:in_target"}));
    journal.clear();

    // The drop handler refuses once: still dragging; the next press drops.
    token->eventHandlers[Event_DragDrop] = Fake([this](const std::string& sender) {
        journal.push_back("dragdrop:" + sender);
        scene->DoNotDrop();
    });
    // A plain drag object drops on the next press rather than on release; the refusing handler
    // leaves the drop pending until the frame.
    Input(kDown, 120, 10);
    EXPECT_TRUE(scene->IsDropPending());
    Frame();
    EXPECT_EQ(PointerTargets().dragged, token);
    token->eventHandlers[Event_DragDrop] = Record("dragdrop");
    Input(kDown, 120, 10);
    Frame();
    EXPECT_EQ(PointerTargets().dragged, nullptr);
    // After the accepted drop, the pointer at (120, 10) is inside the target's 100..150 box, so
    // the target is hovered.
    EXPECT_EQ(journal, (T{"dragdrop:in_token", "dragdrop:in_token", "menter:in_target"}));
}

TEST_F(SceneInput, MouseUpWaitersSkipTheObjectUnderThePointer) {
    qV_Object* a = MakeBox("in_wa", 0, 0, 10, 10);
    (void)a;
    // The release at (5, 5) is over in_wa, so its waiter does not run; in_wb and in_wc have no
    // objects and their waiters fire.
    scene->WaitForMouseUp("in_wa", Record("waitA"));
    scene->WaitForMouseUp("in_wb", Record("waitB"));
    scene->WaitForMouseUp("in_wc", Fake([this](const std::string& sender) {
                              journal.push_back("waitC:" + sender);
                              scene->WaitForMouseUp("in_wd", Record("waitD")); // for the next release
                          }));
    Input(kUp, 5, 5);
    EXPECT_EQ(journal, (T{"waitB:in_wb", "waitC:in_wc"}));
    // The waiter registered from inside waitC does not run during the same release. It is the one
    // left, and it fires on the next release.
    EXPECT_EQ(scene->WaiterCount(), 1u);
    Input(kUp, 500, 500);
    EXPECT_EQ(journal.back(), "waitD:in_wd");
    EXPECT_EQ(scene->WaiterCount(), 0u);
}

} // namespace
