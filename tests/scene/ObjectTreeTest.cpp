#include "SceneTestSupport.h"
#include "support/LogCapture.h"

namespace {

class ObjectTree : public SceneFixture {
  protected:
    std::vector<std::string> ChildNames(qV_Object* o) {
        std::vector<std::string> names;
        for (qV_Object* c : o->Children())
            names.push_back(c->GetName());
        return names;
    }
};

TEST_F(ObjectTree, EqualDepthKeepsAttachOrderAndRaisingReordersNextFrame) {
    qV_Object* a = Make("tree_a");
    qV_Object* b = Make("tree_b");
    qV_Object* c = Make("tree_c");
    c->pos_z = -1;
    Frame();
    EXPECT_EQ(ChildNames(scene->GetRoot()), (std::vector<std::string>{"tree_c", "tree_a", "tree_b"}));
    a->pos_z = 5;
    EXPECT_EQ(scene->GetRoot()->GetChild(1), a); // not before the next frame
    Frame();
    EXPECT_EQ(ChildNames(scene->GetRoot()), (std::vector<std::string>{"tree_c", "tree_b", "tree_a"}));
    (void)b;
}

TEST_F(ObjectTree, AttachRefusesCyclesAndSceneRoots) {
    qV_Object* a = Make("tree_p");
    qV_Object* b = Make("tree_q", "obj", a);
    qV_Object* c = Make("tree_r", "obj", b);
    c->AttachChild(a);
    EXPECT_EQ(a->GetParent(), scene->GetRoot());
    a->AttachChild(a);
    EXPECT_EQ(a->GetChildCount(true), 2);
    c->AttachChild(scene->GetStorage());
    scene->GetStorage()->AttachChild(scene->GetRoot());
    EXPECT_EQ(c->GetChildCount(false), 0);
    EXPECT_EQ(scene->GetRoot()->GetParent(), nullptr);
    qV_Object::Destroy(scene->GetRoot());
    EXPECT_FALSE(scene->GetRoot()->IsDestroyed());
    EXPECT_EQ(FindObject("qv_origin"), scene->GetRoot());
}

TEST_F(ObjectTree, FindDetachAndCounts) {
    qV_Object* a = Make("tree_f1");
    qV_Object* b = Make("tree_f2", "obj", a);
    Make("tree_f3", "obj", b);
    EXPECT_EQ(a->FindChild("tree_f3", false), nullptr);
    EXPECT_EQ(a->FindChild("tree_f3", true)->GetName(), "tree_f3");
    EXPECT_EQ(a->GetChildCount(true), 2);
    qV_Object* f3 = a->DetachChildByName("tree_f3", true);
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->GetParent(), nullptr);
    EXPECT_EQ(b->GetChildCount(false), 0);
    EXPECT_EQ(a->DetachChildAt(5), nullptr);
    qV_Object::Destroy(f3);
    EXPECT_EQ(FindObject("tree_f3"), nullptr);
}

TEST_F(ObjectTree, NameCollisionsFindTheObjectNamedLast) {
    qV_Object* first = Make("tree_dup");
    qV_Object* second = Make("tree_other");
    second->SetName("tree_dup");
    EXPECT_EQ(FindObject("tree_dup"), second);
    EXPECT_EQ(first->GetName(), "tree_dup");
    EXPECT_EQ(FindObject("tree_other"), nullptr);
    // Destroying the older holder leaves the newer one findable.
    qV_Object::Destroy(first);
    EXPECT_EQ(FindObject("tree_dup"), second);
    // Re-attaching reclaims the name.
    qV_Object* third = Make("tree_dup");
    EXPECT_EQ(FindObject("tree_dup"), third);
    scene->GetRoot()->AttachChild(second);
    EXPECT_EQ(FindObject("tree_dup"), second);
}

// Lookups remember the last objects found: each change of names right after
// a lookup of the same names is seen by the next lookup.
TEST_F(ObjectTree, LookupsRightAfterEveryChangeOfNames) {
    qV_Object* a = Make("reg_a");
    qV_Object* b = Make("reg_b");
    ASSERT_EQ(FindObject("reg_a"), a);
    ASSERT_EQ(FindObject("reg_b"), b);
    a->SetName("reg_c"); // renamed
    EXPECT_EQ(FindObject("reg_a"), nullptr);
    EXPECT_EQ(FindObject("reg_c"), a);
    ASSERT_EQ(FindObject("reg_b"), b);
    qV_Object* later = Make("reg_b"); // a later object takes the name
    EXPECT_EQ(FindObject("reg_b"), later);
    qV_Object::Destroy(later); // its holder goes, and the name with it
    EXPECT_EQ(FindObject("reg_b"), nullptr);
    scene->GetRoot()->AttachChild(b); // attaching claims it again
    EXPECT_EQ(FindObject("reg_b"), b);
    ASSERT_EQ(FindObject("reg_c"), a);
    qV_Object::Destroy(a);
    EXPECT_EQ(FindObject("reg_c"), nullptr);
    EXPECT_EQ(FindObject("reg_b"), b);
}

TEST_F(ObjectTree, StorageUnloadsSubtreesExceptBelowKeptNodes) {
    qV_Object* a = Make("tree_g1");
    qV_Object* b = Make("tree_g2", "obj", a);
    qV_Object* c = Make("tree_g3", "obj", b);
    EXPECT_TRUE(a->graphicsLoaded && b->graphicsLoaded && c->graphicsLoaded);
    b->keepUnloaded = true;
    scene->GetStorage()->AttachChild(a);
    EXPECT_FALSE(a->graphicsLoaded);
    EXPECT_TRUE(b->graphicsLoaded); // the walk stops at the kept node
    EXPECT_TRUE(c->graphicsLoaded);

    // Loading skips kept subtrees and does not visit the children of a node
    // that is already loaded.
    b->keepUnloaded = false;
    c->graphicsLoaded = false;
    scene->GetRoot()->AttachChild(a);
    EXPECT_TRUE(a->graphicsLoaded);
    EXPECT_FALSE(c->graphicsLoaded);
}

TEST_F(ObjectTree, DestroyRunsMleaveOnHoverAndFreesTheSubtree) {
    qV_Object* a = MakeBox("tree_h1", 0, 0, 50, 50);
    Make("tree_h2", "obj", a);
    a->eventHandlers[Event_MLeave] = Record("mleave");
    Input(qV_InputType::PointerMove, 10, 10);
    EXPECT_EQ(PointerTargets().hovered, a);
    qV_Object::Destroy(a);
    EXPECT_EQ(journal, (std::vector<std::string>{"mleave:tree_h1"}));
    EXPECT_EQ(PointerTargets().hovered, nullptr);
    EXPECT_EQ(FindObject("tree_h1"), nullptr);
    EXPECT_EQ(FindObject("tree_h2"), nullptr);
    EXPECT_EQ(scene->GetRoot()->GetChildCount(false), 0);
}

TEST_F(ObjectTree, TypeRegistryKnowsAllEightKindsAndStandsInForLaterOnes) {
    // Text, particle system and video objects are registered by the engine core
    // (its object kinds step), which another test in this process may have
    // run; until then a plain object stands in.
    auto registeredOrStandIn = [](const std::string& type) {
        LogCapture quiet;
        std::unique_ptr<qV_Object> probe(CreateObjectOfType(type));
        return probe && probe->GetTypeName() == type ? type : std::string("obj");
    };
    const std::string text = registeredOrStandIn("text");
    const std::string partsys = registeredOrStandIn("partsys");
    const std::string video = registeredOrStandIn("video");
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"obj", "obj"}, {"spr", "spr"},   {"timer", "timer"}, {"partsys", partsys},
        {"text", text}, {"video", video}, {"grid", "grid"},   {"anim", "anim"}};
    for (const auto& [type, typeName] : kinds) {
        LogCapture log;
        std::unique_ptr<qV_Object> o(CreateObjectOfType(type));
        ASSERT_NE(o, nullptr) << type;
        EXPECT_EQ(o->GetTypeName(), typeName);
        EXPECT_EQ(log.Lines().size(), typeName == type ? 0u : 1u) << type;
    }
    EXPECT_EQ(CreateObjectOfType("nosuchtype"), nullptr);
}

} // namespace
