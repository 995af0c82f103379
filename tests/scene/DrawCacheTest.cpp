// The draw walk keeps world matrices and the children's order between
// frames; every way a property can change must still show up in the very
// next frame, for the object and for everything below it.

#include "scene/SceneScriptSupport.h"

#include "engine/render/qV_Render.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

namespace {

using Records = std::map<std::string, qV_DrawParams>;

// Records the draw state each object is drawn with.
class Probe : public qV_Object {
  public:
    // The probe holds the records map by reference, so that map must outlive every probe built on
    // it.
    Probe(const std::string& name, Records& records) : qV_Object(name), records(records) {}
    // Each draw overwrites the entry under the object's name, so a name keeps only the last params
    // it was drawn with; Draw clears the map first, so an object not drawn this frame has no
    // entry.
    void DrawSelf(qV_Render&, const qV_DrawParams& params) override { records[GetName()] = params; }

  private:
    Records& records;
};

// DrawLine is the only override here, and it draws nothing, because the tests compare the params
// each probe receives, not pixels.
class NullRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
};

// Floats are compared exactly and the matrix bytewise with memcmp, so 0.0f and -0.0f count as
// different here; any rounding difference between the kept path and a fresh walk fails.
bool Same(const qV_DrawParams& a, const qV_DrawParams& b) {
    return a.frame == b.frame && a.blendmode == b.blendmode && a.alpha == b.alpha &&
           a.grayscale == b.grayscale && a.blur == b.blur && a.color_r == b.color_r &&
           a.color_g == b.color_g && a.color_b == b.color_b && a.drawoff_x == b.drawoff_x &&
           a.drawoff_y == b.drawoff_y && std::memcmp(a.matrix.m, b.matrix.m, sizeof(a.matrix.m)) == 0;
}

// Used only in failure messages; the matrix is printed row by row after the other fields.
std::string Show(const qV_DrawParams& p) {
    std::ostringstream s;
    s << "alpha " << p.alpha << " rgb " << p.color_r << "," << p.color_g << "," << p.color_b << " blend "
      << p.blendmode << " blur " << p.blur << " gray " << p.grayscale << " off " << p.drawoff_x << ","
      << p.drawoff_y << " matrix";
    for (const auto& row : p.matrix.m)
        for (float v : row)
            s << " " << v;
    return s.str();
}

// Marks the whole subtree dirty, so the next draw rebuilds every local matrix and order from the
// fields; that draw is the reference the kept state is checked against.
void MarkAllDirty(qV_Object* o) {
    o->MarkLocalDirty();
    for (qV_Object* c : o->Children())
        MarkAllDirty(c);
}

class DrawCache : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        render.Init(1280, 720);
        Build();
    }
    // Removes every probe under the root, so the next test starts with no probes from this one.
    void TearDown() override { scene->GetRoot()->DeleteChildren(); }

    // dc_parent (rotated, scaled, tinted) > dc_child > dc_grandchild, and
    // dc_other beside them.
    void Build() {
        parent = Add("dc_parent", scene->GetRoot());
        child = Add("dc_child", parent);
        grandchild = Add("dc_grandchild", child);
        other = Add("dc_other", scene->GetRoot());
        // The values are non-trivial (rotation, unequal scales, alpha and colours below 1), so a
        // change to any of them alters what the children inherit.
        Run(R"lua(
            qv.obj.Set("dc_parent", {pos_x = 10, pos_y = 20, ang = 0.3, scale_x = 1.5, scale_y = 0.5,
                                     alp = 0.8, color_r = 0.9, color_g = 0.7, color_b = 0.6})
            qv.obj.Set("dc_child", {pos_x = 5, pos_y = 6, ang = 0.2, alp = 0.9})
            qv.obj.Set("dc_grandchild", {pos_x = 1, pos_y = 2})
            qv.obj.Set("dc_other", {pos_x = 300, pos_y = 200, ang = -1})
        )lua");
    }

    qV_Object* Add(const std::string& name, qV_Object* under) {
        auto* probe = new Probe(name, records);
        under->AttachChild(probe);
        return probe;
    }
    // Records is cleared before drawing, so the result holds exactly the objects drawn in this
    // frame.
    Records Draw() {
        records.clear();
        DrawSceneFrame(*scene, render);
        return records;
    }
    // One frame as the engine runs it, then what a walk without kept state
    // would draw from the same fields.
    void FrameAndFresh(Records& drawn, Records& fresh) {
        // The engine frame runs first, so script and animation changes are applied before the
        // kept-state draw.
        Frame(1.0f / 60);
        drawn = Draw();
        // After this, the fresh draw has also rebuilt the kept state, so a later draw starts from
        // a clean cache.
        MarkAllDirty(scene->GetRoot());
        fresh = Draw();
    }

    NullRender render;
    Records records;
    qV_Object* parent = nullptr;
    qV_Object* child = nullptr;
    qV_Object* grandchild = nullptr;
    qV_Object* other = nullptr;
};

// One way to change a property: a label for the trace, the action, and the objects expected to
// change.
struct Change {
    const char* what;
    std::function<void()> apply;
    // Objects whose draw state must differ from the frame before.
    std::vector<std::string> changed;
};

TEST_F(DrawCache, EveryWayToChangeAPropertyShowsInTheNextFrameBelowToo) {
    // The parent's blendmode and drawoff reach only the parent itself, and a child's attachtype
    // reaches only the child and grandchild; the lists below encode this.
    const std::vector<std::string> subtree = {"dc_parent", "dc_child", "dc_grandchild"};
    const std::vector<std::string> below = {"dc_child", "dc_grandchild"};
    // The code is captured by value, so each lambda runs its own string later, when the case is
    // applied.
    auto lua = [this](std::string code) { return [this, code] { Run(code); }; };
    const std::vector<Change> changes = {
        {"Set pos_x", lua(R"(qv.obj.Set("dc_parent", {pos_x = 11}))"), subtree},
        {"Set pos_y", lua(R"(qv.obj.Set("dc_parent", {pos_y = 21}))"), subtree},
        {"Set ang", lua(R"(qv.obj.Set("dc_parent", {ang = 0.4}))"), subtree},
        {"Set scale_x", lua(R"(qv.obj.Set("dc_parent", {scale_x = 2}))"), subtree},
        {"Set scale_y", lua(R"(qv.obj.Set("dc_parent", {scale_y = 2}))"), subtree},
        {"Set alp", lua(R"(qv.obj.Set("dc_parent", {alp = 0.5}))"), subtree},
        {"Set color_r", lua(R"(qv.obj.Set("dc_parent", {color_r = 0.5}))"), subtree},
        {"Set color_g", lua(R"(qv.obj.Set("dc_parent", {color_g = 0.5}))"), subtree},
        {"Set color_b", lua(R"(qv.obj.Set("dc_parent", {color_b = 0.5}))"), subtree},
        {"Set blendmode", lua(R"(qv.obj.Set("dc_parent", {blendmode = 2}))"), {"dc_parent"}},
        {"Set blur_radius", lua(R"(qv.obj.Set("dc_parent", {blur_radius = 3}))"), subtree},
        {"Set grayscale", lua(R"(qv.obj.Set("dc_parent", {grayscale = true}))"), subtree},
        {"Set drawoff_x", lua(R"(qv.obj.Set("dc_parent", {drawoff_x = 4}))"), {"dc_parent"}},
        {"Set drawoff_y", lua(R"(qv.obj.Set("dc_parent", {drawoff_y = 4}))"), {"dc_parent"}},
        {"Set attachtype on the child", lua(R"(qv.obj.Set("dc_child", {attachtype = 2}))"), below},
        {"MultiSet", lua(R"(qv.obj.MultiSet({{"dc_parent", {pos_x = 40}}, {"dc_child", {alp = 0.2}}}))"),
         subtree},
        {"Animate pos_xy",
         lua(R"(qv.obj.Animate("dc_parent", "pos_xy", 0, 0, nil, {0, 0, 50, 60, 1, 0, 70, 80}))"), subtree},
        {"Animate relative ang",
         lua(R"(qv.obj.Animate("dc_parent", "ang", 1, 1, nil, {0, 0, 0.5, 1, 0, 1}))"), subtree},
        {"Animate scale_xy", lua(R"(qv.obj.Animate("dc_parent", "scale_xy", 0, 0, nil, {0, 0, 3, 3}))"),
         subtree},
        {"Animate relative alp",
         lua(R"(qv.obj.Animate("dc_parent", "alp", 1, 1, nil, {0, 0, 0.5, 1, 0, 0.5}))"), subtree},
        {"Animate color_rgb",
         lua(R"(qv.obj.Animate("dc_parent", "color_rgb", 0, 0, nil, {0, 0, 0.1, 0.2, 0.3}))"), subtree},
        {"Animate a property by name",
         lua(R"(qv.obj.Animate("dc_parent", "blur_radius", 0, 0, nil, {0, 0, 7}))"), subtree},
        {"Attach the child elsewhere", lua(R"(qv.obj.Attach("dc_child", "dc_other"))"), below},
        {"Drag the parent",
         [this] {
             // The pointer is moved first, so the drag starts from a known position.
             Input(qV_InputType::PointerMove, 600, 400);
             Run(R"(qv.obj.StartDrag("dc_parent"))");
         },
         subtree},
        {"ResetDefaults", [this] { parent->ResetDefaults(); }, subtree},
        {"SetParams from the engine",
         [this] {
             // An engine-side table write of ang = 2, bypassing the script Set path.
             qV_DataTable table;
             table.SetFloat("ang", 2);
             parent->SetParams(table);
         },
         subtree},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each case rebuilds the scene, so one change never carries into the next case's starting
        // state.
        scene->GetRoot()->DeleteChildren();
        Build();
        Records before, fresh;
        FrameAndFresh(before, fresh);
        // A plain frame from the kept state, so the change lands on state a normal draw has just
        // used rather than one just rebuilt by the fresh walk.
        Draw(); // a frame drawn from the kept state
        change.apply();
        Records after;
        FrameAndFresh(after, fresh);
        // Every object the fresh walk draws must be drawn identically by the kept path.
        for (const auto& [name, params] : fresh) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_TRUE(Same(after[name], params))
                << name << "\n drawn " << Show(after[name]) << "\n fresh " << Show(params);
        }
        // Without this check, a change that did nothing would pass the comparison above trivially.
        for (const std::string& name : change.changed)
            EXPECT_FALSE(Same(after[name], before[name])) << name << " did not change: " << Show(after[name]);
    }
}

TEST_F(DrawCache, StandingStillDrawsTheSameAsAFreshWalk) {
    Records drawn, fresh;
    // Three frames with nothing changing; each must still draw all four probes as a fresh walk
    // does.
    for (int frame = 0; frame < 3; ++frame) {
        FrameAndFresh(drawn, fresh);
        ASSERT_EQ(drawn.size(), 4u);
        for (const auto& [name, params] : fresh)
            EXPECT_TRUE(Same(drawn[name], params)) << name << " frame " << frame;
    }
}

TEST_F(DrawCache, HitTestingBetweenFramesDoesNotLeaveAStaleMatrix) {
    // Hit testing composes the same matrices with other parent params and
    // rebuilds a dirty local matrix on the way; the next draw must still see
    // the change.
    Records drawn, fresh;
    FrameAndFresh(drawn, fresh);
    Run(R"(qv.obj.Set("dc_parent", {pos_x = 500}))");
    (void)child->GetWorldMatrix();
    // A pointer move makes the engine hit test, which composes matrices with other parent params.
    Input(qV_InputType::PointerMove, 3, 3);
    FrameAndFresh(drawn, fresh);
    // The parent sits directly under the root, so its translation, in row 3 column 0, must read
    // the new pos_x of 500.
    EXPECT_EQ(drawn["dc_parent"].matrix.m[3][0], 500.0f);
    for (const auto& [name, params] : fresh)
        EXPECT_TRUE(Same(drawn[name], params)) << name;
}

// A moving object's local matrix is built each frame but kept only once it
// holds still; whenever the motion stops, and whatever asks for the matrix
// in between (hit testing), the kept state must draw what a fresh walk does.
TEST_F(DrawCache, ObjectsThatMoveThenStopDrawLikeAFreshWalk) {
    // 3 moving counts × 4 still counts × 2 hit-test settings give 24 runs, covering motion that
    // stops after one or several frames.
    for (int moving = 1; moving <= 3; ++moving)
        for (int still = 0; still <= 3; ++still)
            for (bool hitTest : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << moving << " moving, " << still << " still, hit test " << hitTest);
                scene->GetRoot()->DeleteChildren();
                Build();
                // Both animations run until stopped, so the parent's and child's local matrices
                // change each frame.
                Run(R"(qv.obj.Animate("dc_parent", "ang", 1, 1, nil, {0, 0, 0, 1, 0, 6}))");
                Run(R"(qv.obj.Animate("dc_child", "pos_x", 1, 0, nil, {0, 0, 0, 1, 0, 60}))");
                for (int f = 0; f < moving; ++f) {
                    Frame(1.0f / 60);
                    Draw();
                    // Matrices are requested mid-motion, between draws, as hit testing would.
                    if (hitTest) (void)grandchild->GetWorldMatrix();
                }
                // Stopping both makes the objects hold still, the point at which their local
                // matrices start being kept.
                Run(R"(qv.obj.StopAnimate("dc_parent", "ang"); qv.obj.StopAnimate("dc_child", "pos_x"))");
                for (int f = 0; f < still; ++f) {
                    Frame(1.0f / 60);
                    Draw();
                    if (hitTest) (void)child->GetWorldMatrix();
                }
                Records drawn, fresh;
                FrameAndFresh(drawn, fresh);
                for (const auto& [name, params] : fresh)
                    EXPECT_TRUE(Same(drawn[name], params))
                        << name << "\n drawn " << Show(drawn[name]) << "\n fresh " << Show(params);
            }
}

// After a key is written, the next frames must show the children in the
// order a stable sort by pos_z of the order before gives, however the key
// was written.
TEST_F(DrawCache, OrderKeyChangesResortTheSiblingsOnTheNextFrame) {
    // Three siblings under dc_other whose order is checked; dc_zd starts under the root for the
    // attach cases.
    qV_Object* a = Add("dc_za", other);
    qV_Object* b = Add("dc_zb", other);
    qV_Object* c = Add("dc_zc", other);
    qV_Object* d = Add("dc_zd", scene->GetRoot());
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"field", [&] { a->pos_z = 5; }},
        {"Lua Set", [&] { Run(R"(qv.obj.Set("dc_zc", {pos_z = -2}))"); }},
        {"Lua MultiSet", [&] { Run(R"(qv.obj.MultiSet({{"dc_zb", {pos_z = 9}}}))"); }},
        {"animation by name", [&] { Run(R"(qv.obj.Animate("dc_za", "pos_z", 0, 0, nil, {0, 0, 20}))"); }},
        {"reset", [&] { b->ResetDefaults(); }},
        {"equal keys keep their order", [&] { a->pos_z = 0, b->pos_z = 0, c->pos_z = 0; }},
        {"attach a lower one",
         [&] {
             // dc_zd gets a key below its new siblings before it joins them, so the sort must move
             // it forward.
             d->pos_z = -5;
             other->AttachChild(d);
         }},
        {"a detached key changes, then it comes back",
         [&] {
             // dc_zd's key changes while it is under the root, and the sort must still see it once
             // it returns.
             scene->GetRoot()->AttachChild(d);
             d->pos_z = 1;
             other->AttachChild(d);
         }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        // A snapshot of the order before the write is the input the stable sort is applied to.
        std::vector<qV_Object*> expected = other->Children();
        write();
        // An animation writes its key during a frame, after its parent
        // sorted: the frame after shows it.
        Frame(1.0f / 60);
        // The second frame is needed because an animated key is written after its parent has
        // already sorted.
        Frame(1.0f / 60);
        // Objects newly attached are appended to the expected order before sorting, so they sort
        // from the end.
        for (qV_Object* o : other->Children())
            if (std::find(expected.begin(), expected.end(), o) == expected.end()) expected.push_back(o);
        // Ascending pos_z; ties keep the snapshot order, matching a stable sort of the previous
        // order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const qV_Object* x, const qV_Object* y) { return x->pos_z < y->pos_z; });
        EXPECT_EQ(other->Children(), expected);
    }
}

} // namespace
