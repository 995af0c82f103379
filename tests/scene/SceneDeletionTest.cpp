#include "SceneTestSupport.h"

#include "engine/scene/qV_TimerObj.h"

// Handlers, animation callbacks and timers may destroy any object in the
// middle of a walk; these run under the sanitizer build to prove no walk
// touches freed memory.
namespace {

using T = std::vector<std::string>;
constexpr int kDown = qV_InputType::LeftButtonDown;
constexpr int kMove = qV_InputType::PointerMove;

class SceneDeletion : public SceneFixture {
  protected:
    qV_ScriptHandle DeleteOnCall(const std::string& victim, const std::string& what = "call") {
        return Fake([this, victim, what](const std::string& sender) {
            journal.push_back(what + ":" + sender);
            qV_Object::Destroy(FindObject(victim));
        });
    }
};

TEST_F(SceneDeletion, ClickHandlersDeletingThemselvesOrTheirParents) {
    qV_Object* parent = MakeBox("del_parent", 0, 0, 100, 100);
    qV_Object* self = MakeBox("del_self", 0, 0, 10, 10, parent);
    qV_Object* killer = MakeBox("del_killer", 20, 0, 10, 10, parent);
    MakeBox("del_sibling", 40, 0, 10, 10, parent);
    self->eventHandlers[Event_MDown] = DeleteOnCall("del_self");
    killer->eventHandlers[Event_MDown] = DeleteOnCall("del_parent");
    parent->eventHandlers[Event_MDown] = Record("parent");

    Input(kDown, 5, 5);
    EXPECT_EQ(FindObject("del_self"), nullptr);
    EXPECT_EQ(parent->GetChildCount(false), 2);
    // The click does not fall through to the parent once the hit is gone.
    EXPECT_EQ(journal, (T{"call:del_self"}));

    Input(kDown, 25, 5);
    EXPECT_EQ(FindObject("del_parent"), nullptr);
    EXPECT_EQ(FindObject("del_sibling"), nullptr);
    EXPECT_EQ(scene->GetRoot()->GetChildCount(true), 0);
    Input(kDown, 25, 5); // nothing left to hit
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(SceneDeletion, HoverHandlersDeletingTheHoveredAndTheNewlyHitObject) {
    qV_Object* a = MakeBox("del_ha", 0, 0, 10, 10);
    qV_Object* b = MakeBox("del_hb", 20, 0, 10, 10);
    a->eventHandlers[Event_MEnter] = DeleteOnCall("del_ha", "enter");
    Input(kMove, 5, 5);
    EXPECT_EQ(FindObject("del_ha"), nullptr);
    EXPECT_EQ(PointerTargets().hovered, nullptr);

    qV_Object* c = MakeBox("del_hc", 40, 0, 10, 10);
    Input(kMove, 45, 5);
    ASSERT_EQ(PointerTargets().hovered, c);
    // Leaving c destroys b, the object about to be hovered.
    c->eventHandlers[Event_MLeave] = DeleteOnCall("del_hb", "leave");
    b->eventHandlers[Event_MEnter] = Record("never");
    Input(kMove, 25, 5);
    EXPECT_EQ(journal, (T{"enter:del_ha", "leave:del_hc"}));
    EXPECT_EQ(PointerTargets().hovered, nullptr);
    Frame();
}

TEST_F(SceneDeletion, DraggedObjectDeletedByItsDragAndDropHandlers) {
    qV_Object* a = MakeBox("del_da", 0, 0, 10, 10);
    a->drag = true;
    a->eventHandlers[Event_Drag] = DeleteOnCall("del_da", "drag");
    Input(kDown, 5, 5);
    Input(kMove, 50, 50);
    EXPECT_EQ(PointerTargets().dragged, nullptr);
    EXPECT_EQ(FindObject("del_da"), nullptr);

    qV_Object* b = MakeBox("del_db", 0, 0, 10, 10);
    b->drag = true;
    b->eventHandlers[Event_DragDrop] = DeleteOnCall("del_db", "drop");
    Input(kDown, 5, 5);
    Input(kDown, 5, 5);
    EXPECT_FALSE(scene->IsDropPending());
    Frame();
    EXPECT_EQ(journal, (T{"drag:del_da", "drop:del_db"}));
}

TEST_F(SceneDeletion, ProcessCallbacksDeletingParentsAndUnvisitedSiblings) {
    qV_Object* parent = Make("del_pp");
    qV_Object* child = Make("del_pc", "obj", parent);
    Make("del_pgc", "obj", child);
    auto* timer = static_cast<qV_TimerObj*>(Make("del_pt", "timer", parent));
    timer->pos_z = 1;
    qV_Object* later = Make("del_later", "obj", parent);
    later->pos_z = 2;
    later->Animate(Anim_PosX, false, false, Record("later"), {0, 0, 1, 0.1f, 0, 1});
    // The child's animation ends and destroys its own parent (and with it
    // the timer and the sibling that were still to be processed).
    child->Animate(Anim_PosX, false, false, DeleteOnCall("del_pp", "anim"), {0, 0, 1});
    timer->time = 0.01f;
    timer->playing = true;
    timer->endtrig = Record("timer");
    Frame(0.5f);
    EXPECT_EQ(journal, (T{"anim:del_pc"}));
    EXPECT_EQ(scene->GetRoot()->GetChildCount(true), 0);

    // A timer that clears the whole visible tree from its trigger.
    auto* t2 = static_cast<qV_TimerObj*>(Make("del_t2", "timer"));
    Make("del_x", "obj");
    t2->time = 0.01f;
    t2->playing = true;
    t2->endtrig = Fake([this](const std::string&) { scene->GetRoot()->DeleteChildren(); });
    Frame(0.5f);
    EXPECT_EQ(scene->GetRoot()->GetChildCount(true), 0);
}

TEST_F(SceneDeletion, ProcessCallbacksMovingUnvisitedSiblingsElsewhere) {
    // del_mp > del_ma, del_mb, del_mc, and del_mq after del_mp. Each child
    // reports when its animation ends (all in the first frame). del_ma moves
    // del_mb under del_mq, which is processed later in the same frame, and
    // takes del_mc out and puts it back under del_mp.
    qV_Object* p = Make("del_mp");
    qV_Object* q = Make("del_mq");
    q->pos_z = 1;
    qV_Object* a = Make("del_ma", "obj", p);
    qV_Object* b = Make("del_mb", "obj", p);
    qV_Object* c = Make("del_mc", "obj", p);
    b->pos_z = 1;
    c->pos_z = 2;
    a->Animate(Anim_PosX, false, false, Fake([this, p, q, b, c](const std::string& sender) {
                   journal.push_back("anim:" + sender);
                   q->AttachChild(b);
                   scene->GetStorage()->AttachChild(c);
                   p->AttachChild(c);
               }),
               {0, 0, 1});
    b->Animate(Anim_PosX, false, false, Record("anim"), {0, 0, 1});
    c->Animate(Anim_PosX, false, false, Record("anim"), {0, 0, 1});
    Frame(0.1f);
    // del_mb left del_mp's walk but is processed once under del_mq;
    // del_mc is still del_mp's child and is processed where it stood.
    EXPECT_EQ(journal, (T{"anim:del_ma", "anim:del_mc", "anim:del_mb"}));
    EXPECT_EQ(b->GetParent(), q);
    EXPECT_EQ(c->GetParent(), p);
}

TEST_F(SceneDeletion, DeletingDuringDestructionHandlersIsIgnored) {
    qV_Object* a = MakeBox("del_ra", 0, 0, 10, 10);
    Make("del_rb", "obj", a);
    // Its mleave runs during destruction and tries to destroy it (and its
    // child) again.
    a->eventHandlers[Event_MLeave] = Fake([](const std::string&) {
        qV_Object::Destroy(FindObject("del_ra"));
        qV_Object::Destroy(FindObject("del_rb"));
    });
    Input(kMove, 5, 5);
    qV_Object::Destroy(a);
    EXPECT_EQ(FindObject("del_ra"), nullptr);
    EXPECT_EQ(FindObject("del_rb"), nullptr);
}

TEST_F(SceneDeletion, UnattachedRegistryObjectsAreFreedWithTheScene) {
    qV_Object* loose = CreateObjectOfType("spr");
    loose->SetName("del_loose");
    EXPECT_EQ(FindObject("del_loose"), loose);
    scene.reset(); // the sanitizer build reports a leak if this does not free it
    EXPECT_EQ(FindObject("del_loose"), nullptr);
}

} // namespace
