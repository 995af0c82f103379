// Scripts against the scene: runaway handlers, objects the engine holds,
// clones that must always have an owner.

#include "scene/SceneScriptSupport.h"
#include "support/LogCapture.h"

namespace {

class HostileScriptScene : public SceneScriptTest {};

TEST_F(HostileScriptScene, LoopingTimerHandlerIsStoppedAndTheSceneGoesOn) {
    // The limit is 0.2 s per script call, and spin_timer's endtrig loops forever, so only this
    // limit can end that call.
    hub->SetTimeLimit(0.2);
    Run(R"lua(
        qv.obj.Create("spin_timer", "timer")
        qv.obj.Set("spin_timer", {time = 0.05, playing = true, endtrig = function() while true do end end})
        qv.obj.Attach("spin_timer", "qv_origin")
        qv.obj.Create("tick_timer", "timer")
        qv.obj.Set("tick_timer", {time = 0.2, playing = true, endtrig = function() ticked = true end})
        qv.obj.Attach("tick_timer", "qv_origin")
    )lua");
    // Capture starts after Run, so only messages from the frames below are checked.
    LogCapture log;
    // Ten frames of 0.05 s add up to 0.5 s of scene time, enough for both timers to run out:
    // spin_timer after 0.05 s and tick_timer after 0.2 s. The handler that sets ticked runs after
    // the spinning call was stopped.
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    EXPECT_TRUE(log.Contains("Error: a script call ran longer than 0.2 s and was stopped."));
    EXPECT_TRUE(Truth("ticked == true")) << "later handlers still run";
}

TEST_F(HostileScriptScene, ScriptsCannotDeleteOrMoveObjectsTheEngineHolds) {
    // The test creates this object in C++ and marks it as a scene root, so here it is an object
    // the engine holds, not one a script created.
    qV_Object* held = new qV_Object();
    held->SetName("qg_application");
    scene->GetRoot()->AttachChild(held);
    held->MarkSceneRoot();
    LogCapture log;
    // Each line tries a different way to remove or move the held object: delete it, detach it,
    // attach it under a script object, and then delete that holder, which would take its children
    // with it.
    Run(R"lua(
        qv.obj.Delete("qg_application")
        qv.obj.Detach("qg_application")
        qv.obj.Create("holder", "obj")
        qv.obj.Attach("qg_application", "holder")
        qv.obj.Delete("holder")
    )lua");
    EXPECT_TRUE(log.Contains("Error: qv.obj.Delete can not delete the engine's object 'qg_application'"));
    // The name still finds the very same object, it is not destroyed, and it still hangs under the
    // scene root.
    ASSERT_EQ(FindObject("qg_application"), held);
    EXPECT_FALSE(held->IsDestroyed());
    EXPECT_EQ(held->GetParent(), scene->GetRoot());
    // The owner releases it and destroys it itself.
    held->MarkSceneRoot(false);
    held->DetachFromParent();
    qV_Object::Destroy(held);
    EXPECT_EQ(FindObject("qg_application"), nullptr);
}

TEST_F(HostileScriptScene, CloneWithoutParentIsRefusedAndEveryCloneHasAnOwner) {
    Run(R"lua(
        qv.obj.Create("c_src", "obj")
        qv.obj.Create("c_kid", "spr")
        qv.obj.Attach("c_kid", "c_src")
    )lua");
    LogCapture log;
    // Only three arguments, so no parent is given. Neither the source nor its child may be cloned.
    Run(R"lua(qv.obj.Clone("c_src", "_a", 1))lua");
    EXPECT_TRUE(log.Contains("Error: qv.obj.Clone needs 4 arguments: source, suffix, recursive, parent"));
    EXPECT_EQ(FindObject("c_src_a"), nullptr);
    EXPECT_EQ(FindObject("c_kid_a"), nullptr);
    // An explicit nil parent is refused the same way as a missing one.
    Run(R"lua(qv.obj.Clone("c_src", "_b", 1, nil))lua");
    EXPECT_EQ(FindObject("c_src_b"), nullptr) << "nil is no parent";
    // A named parent that does not exist: the clone waits in storage.
    const size_t stored = scene->GetStorage()->Children().size();
    // One hundred clones under a parent name that does not exist. Storage grows by exactly 100,
    // one entry per clone. Each cloned child stays under its own cloned parent, as c_kid_7 under
    // c_src_7 shows.
    Run(R"lua(for i = 1, 100 do qv.obj.Clone("c_src", "_" .. i, 1, "nowhere") end)lua");
    EXPECT_EQ(scene->GetStorage()->Children().size(), stored + 100);
    ASSERT_NE(FindObject("c_kid_7"), nullptr);
    EXPECT_EQ(FindObject("c_kid_7")->GetParent(), FindObject("c_src_7"));
    // Deleting the stored clone also removes its cloned child.
    Run(R"lua(qv.obj.Delete("c_src_7"))lua");
    EXPECT_EQ(FindObject("c_kid_7"), nullptr);
}

} // namespace
