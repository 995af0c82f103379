/*
 * Tests the qv.obj script API end to end in a live scene: creating, attaching, setting properties,
 * cloning, z-order, animation, argument checks, graphic load state, hit testing, drag and drop,
 * and deleting objects from inside handlers. Scripts go in through Run, and results come back
 * through Text, Number and Truth, which evaluate Lua expressions. Frame advances time and Input
 * feeds pointer events, while FindObject and PointerTargets look at the C++ side directly. Created
 * objects wait in storage until they are attached, usually under qv_origin.
 */
#include "scene/SceneScriptSupport.h"
#include "support/LogCapture.h"

#include <cmath>

namespace {

// Pointer event kinds passed to Input below.
constexpr int kDown = qV_InputType::LeftButtonDown;
constexpr int kUp = qV_InputType::LeftButtonUp;
constexpr int kMove = qV_InputType::PointerMove;

class ObjApi : public SceneScriptTest {};

TEST_F(ObjApi, CreateAttachGetRelationsAndClone) {
    Run(R"lua(
        qv.obj.Create("api_p", "obj")
        ObjCreate("api_c1", "spr")
        qv.obj.Create("api_c2", "timer")
        qv.obj.Create("api_bad", "nosuchtype")
        qv.obj.Attach("api_c1", "api_p")
        qv.obj.Attach("api_c2", "api_p")
        qv.obj.Set("api_c1", {pos_x = 5, alp = "0.5", user_data = {tag = "x"}})
        qv.obj.Set("api_c2", {time = 3})
        qv.obj.Attach("api_p", "qv_origin")
        qv.obj.Clone("api_p", "_copy", 1, "qv_origin")
        qv.obj.Clone("api_p", "_flat", 0, "nowhere")
        rel = qv.obj.GetRelations("api_p_copy")
    )lua");
    // The root has no parent, and GetRelations reports that as the string "null", not nil.
    EXPECT_EQ(Text("qv.obj.GetRelations('api_c1').parent"), "api_p");
    EXPECT_EQ(Text("qv.obj.GetRelations('qv_origin').parent"), "null");
    EXPECT_EQ(Text("rel.parent"), "qv_origin");
    // The recursive clone, with third argument 1, copies the children with the same suffix and in
    // the source's child order.
    EXPECT_EQ(Text("rel.childs[1] .. ',' .. rel.childs[2]"), "api_c1_copy,api_c2_copy");
    EXPECT_EQ(Text("qv.obj.Get('api_c1_copy').user_data"),
              ""); // Clone copies the brief table
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_c1_copy').pos_x"), 5.0f);
    // alp was set from the string "0.5" and reads back as the number 0.5.
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_c1').alp"), 0.5f);
    EXPECT_EQ(Text("qv.obj.Get('api_c1').user_data.tag"), "x");
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_c2_copy').time"), 3.0f);
    EXPECT_EQ(Text("qv.obj.Get('api_c2_copy').name"), "api_c2_copy");
    // An unknown type name creates no object.
    EXPECT_EQ(FindObject("api_bad"), nullptr);
    EXPECT_TRUE(Truth("qv.obj.Get('nobody') == nil"));
    // For a missing object, Get returns nil and GetRelations returns an empty table.
    EXPECT_TRUE(Truth("next(qv.obj.GetRelations('nobody')) == nil"));
    // A clone whose parent does not exist is kept in storage, found by name.
    ASSERT_NE(FindObject("api_p_flat"), nullptr);
    // A clone with third argument 0 has no children.
    EXPECT_EQ(FindObject("api_p_flat")->GetChildCount(false), 0);
    EXPECT_EQ(FindObject("api_p_flat")->GetParent(), scene->GetStorage());
    // A created sprite hangs under the storage root, unloaded, until attached.
    Run(R"lua(qv.obj.Create("api_s", "spr"))lua");
    EXPECT_EQ(FindObject("api_s")->GetParent(), scene->GetStorage());
    EXPECT_FALSE(FindObject("api_s")->graphicsLoaded);
}

TEST_F(ObjApi, ZOrderFollowsPosZStablyFromTheNextFrame) {
    Run(R"lua(
        qv.obj.Create("z_p", "obj"); qv.obj.Attach("z_p", "qv_origin")
        for _, n in ipairs({"z_a", "z_b", "z_c"}) do qv.obj.Create(n, "obj"); qv.obj.Attach(n, "z_p") end
        function Order() return table.concat(qv.obj.GetRelations("z_p").childs, ",") end
        qv.obj.Set("z_a", {pos_z = 1})
    )lua");
    // Setting pos_z does not reorder the children at once.
    EXPECT_EQ(Text("Order()"), "z_a,z_b,z_c");
    Frame(0.01f);
    // The frame sorts children by ascending pos_z, so z_a (1) moves after z_b and z_c (0).
    EXPECT_EQ(Text("Order()"), "z_b,z_c,z_a");
    Run(R"lua(qv.obj.Set("z_b", {pos_z = 1}))lua");
    Frame(0.01f);
    // Equal depth keeps the current order: b had already moved ahead of a.
    EXPECT_EQ(Text("Order()"), "z_c,z_b,z_a");
}

TEST_F(ObjApi, AnimateAbsoluteRelativeAndLoopCallbacks) {
    Run(R"lua(
        qv.obj.Create("api_a", "obj"); qv.obj.Attach("api_a", "qv_origin")
        qv.obj.Create("api_r", "obj"); qv.obj.Attach("api_r", "qv_origin")
        wraps = 0
        function Wrapped(p) wraps = wraps + 1; last = p.sender end
        qv.obj.Animate("api_a", "pos_x", 0, 0, "", {0, 0, 0, 2, 2, 100})
        qv.obj.Animate("api_a", "alp", 1, 0, "Wrapped(qv_params)", {0, 0, 0.5, 0.5, 0, 1.7})
        qv.obj.Animate("api_r", 8, 0, 1, nil, {0, 0, 2, 10, 0, 2})
        qv.obj.Animate("api_r", "anim_tag", 0, 0, "", {0, 0, 7, 10, 0, 7})
    )lua");
    // After 1 s the expected pos_x is sin(0.5 × π/2) × 100 = sin(π/4) × 100, about 70.7.
    Frame(1.0f);
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_a').pos_x"), std::sin(0.5f * 1.570796f) * 100);
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_a').alp"), 1.0f); // 1.7 clamped
    EXPECT_EQ(Text("qv.obj.Get('api_r').anim_tag"), "7");
    qV_DrawParams p;
    FindObject("api_r")->GetDrawParams(p, qV_DrawParams{}, 0);
    // The draw params show alpha 2, while the alp property still reads 1.
    EXPECT_FLOAT_EQ(p.alpha, 2.0f);
    EXPECT_FLOAT_EQ(Number("qv.obj.Get('api_r').alp"), 1.0f);
    EXPECT_FLOAT_EQ(Number("wraps"), 1.0f); // one wrap per frame at most
    EXPECT_EQ(Text("last"), "api_a");
    Frame(0.25f);
    Frame(0.25f);
    // Two more quarter-second frames add exactly one more wrap.
    EXPECT_FLOAT_EQ(Number("wraps"), 2.0f);
    Run(R"lua(qv.obj.StopAnimate("api_a", "alp"); qv.obj.StopAnimate("api_r", "anim_tag"))lua");
    // StopAnimate removes only the named animation, so each object keeps one.
    EXPECT_EQ(FindObject("api_a")->animations.size(), 1u);
    EXPECT_EQ(FindObject("api_r")->animations.size(), 1u);
}

TEST_F(ObjApi, ArgumentChecksAndTheirMessages) {
    Run(R"lua(qv.obj.Create("api_m", "obj"); qv.obj.Attach("api_m", "qv_origin")
           qv.obj.Set("api_m", {inputrect_init = true, inputrect_w = 10, inputrect_h = 10}))lua");
    LogCapture log;
    // These three calls add only one line to the log, the empty-table message. The valid entry in
    // the third call is applied even though its second name is missing, and no line is logged for
    // that.
    Run("ObjMultiSet()");
    Run("ObjMultiSet({})");
    Run("ObjMultiSet({{'api_m', {pos_x = 3}}, {'missing', {pos_x = 4}}})");
    EXPECT_FLOAT_EQ(FindObject("api_m")->pos_x, 3.0f);
    Run("r1 = qv.obj.Intersect('api_m')");
    Run("r2 = qv.obj.Intersect('api_m', 'missing')");
    Run("r3 = qv.obj.HitTest('api_m', 1)");
    Run("r4 = qv.obj.HitTest('ghost', 1, 1)");
    Run("r5 = qv.obj.HitTest('api_m', 5, 5, 'ghost')");
    Run("r6 = qv.obj.HitTest()");
    // Exactly these lines in this order. Intersect with a missing second object returns false and
    // logs nothing, and HitTest with no arguments logs nothing either.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Error: empty table in ObjMultiSet",
                               "Error: ObjIntersect (qv.obj.Intersect) must be two args",
                               "Error: qv.obj.HitTest must be three arguments",
                               "Error: qv.obj.HitTest object have name 'ghost' is not founded",
                               "Warning: qv.obj.HitTest parent object have name 'ghost' is "
                               "not founded",
                           }));
    EXPECT_TRUE(Truth("r1 == nil and r2 == false and r3 == nil and r4 == nil and r6 == nil"));
    EXPECT_TRUE(Truth("r5 == true")); // the missing ancestor is ignored
}

TEST_F(ObjApi, UnloadGraphicKeepsOnlyForTrueOrPositiveInts) {
    Run(R"lua(for _, n in ipairs({"k1", "k2", "k3", "k4"}) do
             qv.obj.Create(n, "obj"); qv.obj.Attach(n, "qv_origin") end
           qv.obj.UnloadGraphic("k1", true)
           qv.obj.UnloadGraphic("k2", 1)
           qv.obj.UnloadGraphic("k3", 0.5)
           qv.obj.UnloadGraphic("k4"))lua");
    // true and the integer 1 set keepUnloaded, 0.5 does not, and a call without a flag still
    // unloads the graphic.
    EXPECT_TRUE(FindObject("k1")->keepUnloaded);
    EXPECT_TRUE(FindObject("k2")->keepUnloaded);
    EXPECT_FALSE(FindObject("k3")->keepUnloaded);
    EXPECT_FALSE(FindObject("k4")->graphicsLoaded);
    Run(R"lua(qv.obj.LoadGraphic("k1"))lua");
    // LoadGraphic clears the keep flag as well as loading the graphic.
    EXPECT_FALSE(FindObject("k1")->keepUnloaded);
    EXPECT_TRUE(FindObject("k1")->graphicsLoaded);
}

TEST_F(ObjApi, HitTestOfRotatedScaledObjectsAndCropBlocking) {
    Run(R"lua(
        qv.obj.Create("h_rot", "obj"); qv.obj.Attach("h_rot", "qv_origin")
        qv.obj.Set("h_rot", {pos_x = 100, pos_y = 100, scale_x = 3, ang = math.pi / 2,
                             inputrect_init = 1, inputrect_x = 0, inputrect_y = 0, inputrect_w = 10, inputrect_h = 10})
        qv.obj.Create("h_box", "obj"); qv.obj.Attach("h_box", "qv_origin")
        qv.obj.Set("h_box", {pos_x = 300, croprect_init = true, croprect_w = 20, croprect_h = 20,
                             inputrect_init = 1, inputrect_w = 20, inputrect_h = 20})
        qv.obj.Create("h_kid", "obj"); qv.obj.Attach("h_kid", "h_box")
        qv.obj.Set("h_kid", {inputrect_init = 1, inputrect_w = 100, inputrect_h = 100,
                             event_mdown = "clicked = qv_params.sender"})
    )lua");
    // Rotated by a quarter turn, the 30x10 box covers x 100..110, y 70..100.
    EXPECT_TRUE(Truth("qv.obj.HitTest('h_rot', 105, 75)"));
    // The point (125, 105) lies outside both x 100..110 and y 70..100.
    EXPECT_FALSE(Truth("qv.obj.HitTest('h_rot', 125, 105)"));
    Input(kDown, 350, 50); // the child is there, outside its parent's crop
    EXPECT_TRUE(Truth("clicked == nil"));
    // The point (310, 10) is inside h_box's 20×20 crop at x 300, and inside h_kid's 100×100 input
    // rect there.
    Input(kDown, 310, 10);
    EXPECT_EQ(Text("clicked"), "h_kid");
}

TEST_F(ObjApi, DragDropWithDoNotDropAndWaitersFromScripts) {
    Run(R"lua(
        log = {}
        local function note(what) return "table.insert(log, '" .. what .. ":' .. qv_params.sender)" end
        qv.obj.Create("d_tok", "obj"); qv.obj.Attach("d_tok", "qv_origin")
        qv.obj.Set("d_tok", {drag = true, inputrect_init = 1, inputrect_w = 10, inputrect_h = 10,
            event_startdrag = note("start"),
            event_dragdrop = note("drop") .. " if refuse then qv.obj.DoNotDrop() refuse = false end"})
        refuse = true
        qv.obj.WaitForMouseUp("d_other", "table.insert(log, 'wait:' .. qv_params.sender)")
    )lua");
    // Down and up on the token start the drag. The pending WaitForMouseUp fires on that release,
    // with d_other as sender although no object has that name.
    Input(kDown, 5, 5);
    Input(kUp, 5, 5);
    // The drop handler calls DoNotDrop on its first run and clears refuse. After the frame nothing
    // is pending and the token is still being dragged.
    Input(kDown, 50, 50); // dropped, refused
    Frame(0.01f);
    EXPECT_FALSE(scene->IsDropPending());
    EXPECT_EQ(PointerTargets().dragged, FindObject("d_tok"));
    // The second drop is accepted, and the drag ends.
    Input(kDown, 50, 50);
    Frame(0.01f);
    EXPECT_EQ(PointerTargets().dragged, nullptr);
    EXPECT_EQ(Text("table.concat(log, ',')"), "start:d_tok,wait:d_other,drop:d_tok,drop:d_tok");
}

TEST_F(ObjApi, ScriptsDeletingObjectsFromInsideHandlers) {
    Run(R"lua(
        for _, n in ipairs({"x_parent", "x_self", "x_kid", "x_drag"}) do qv.obj.Create(n, "obj") end
        qv.obj.Attach("x_parent", "qv_origin"); qv.obj.Attach("x_self", "x_parent"); qv.obj.Attach("x_kid", "x_parent")
        qv.obj.Attach("x_drag", "qv_origin")
        local r = {inputrect_init = 1, inputrect_w = 10, inputrect_h = 10}
        qv.obj.Set("x_self", r); qv.obj.Set("x_self", {event_mdown = "ObjDelete(qv_params.sender)",
                                                        event_menter = "ObjDelete('x_parent')"})
        qv.obj.Set("x_drag", r); qv.obj.Set("x_drag", {pos_x = 50, drag = true, event_drag = "ObjDelete(qv_params.sender)"})
        qv.obj.Animate("x_kid", "pos_y", 0, 0, "ObjDelete('x_parent')", {0, 0, 1})
    )lua");
    Input(kMove, 5, 5); // menter deletes the parent of the hovered object
    // Deleting the parent also removes the hovered object and its sibling.
    EXPECT_EQ(FindObject("x_self"), nullptr);
    EXPECT_EQ(FindObject("x_kid"), nullptr);
    Input(kDown, 55, 5);
    Input(kMove, 60, 60); // the drag handler deletes the dragged object
    EXPECT_EQ(FindObject("x_drag"), nullptr);
    EXPECT_EQ(PointerTargets().dragged, nullptr);
    // The frame runs after x_kid, whose animation callback deletes x_parent, has already been
    // deleted.
    Frame(0.1f);
    Run(R"lua(qv.obj.Delete("qv_origin"))lua");
    // A script cannot delete qv_origin.
    EXPECT_NE(FindObject("qv_origin"), nullptr);
}

} // namespace
