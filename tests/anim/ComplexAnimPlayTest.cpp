// Complex animation playback over the real scene and GL renderer: tracks
// move and fade pictures, nested objects follow their parents, functions end
// and loop as their keys say.
#include "anim/AnimTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/anim/qV_AnimImpl_Complex.h"
#include "text/TextTestSupport.h"

#include <cmath>

namespace {

// Pictures are frames of the 8 x 8 "strip" atlas (0 red, 1 green, 2 blue),
// pivots at their top-left corners.
const char* kScene = R"(<animation type="complex">
  <objs>
    <obj name="box" res="strip" pos_y="10"/>
    <obj name="front" res="strip" frame="2" pos_x="34" pos_y="30"/>
    <obj name="back" res="strip" frame="1" pos_x="30" pos_y="30" pos_z="-1"/>
    <obj name="parent" res="strip" frame="2" pos_x="4" pos_y="50"><obj name="kid" res="strip" pos_x="20"/></obj>
    <obj name="holder" res="strip" frame="1" pos_x="40" pos_y="40" anim_tag="slot"/>
    <obj name="mesh" res="white" pos_x="10" pos_y="10"/>
    <obj name="label" pos_x="2" pos_y="20"><text fname="sans.qvfnt" fsize="16" format="0"/></obj>
    <obj name="sparks"><ps/></obj>
    <obj name="steady"><ps is_ps_process_loop="1"/></obj>
  </objs>
  <funcs>
    <func name="move"><obj name="box"><anim tp="pos_x"><fr t="0" v="0"/><fr t="1" v="40" tag="far"/></anim></obj></func>
    <func name="hold"><obj name="holder"><anim tp="alpha"><fr t="0" v="1"/></anim></obj></func>
    <func name="mesh"><obj name="mesh"><anim tp="grid"><triangles><tr v0="0" v1="1" v2="2"/></triangles>
      <fr t="0" tag="grid_wave"><vertexs><v x="0" y="0"/><v x="16" y="0" tu="1"/><v x="0" y="16" tv="1"/><v x="5" y="5"/></vertexs></fr>
    </anim></obj></func>
    <func name="burst">
      <obj name="sparks"><ps ps_fr_index="1"><emit name="spark" res="strip"/></ps><anim tp="pos_x"><fr t="0" v="0"/><fr t="1" v="0"/></anim></obj>
      <obj name="steady"><anim tp="pos_x"><fr t="0" v="0"/></anim></obj>
    </func>
    <func name="say"><obj name="label"><anim tp="text"><fr t="0" v="Hello" tag="greeting"/></anim></obj></func>
    <func name="fade"><obj name="box"><anim tp="alpha"><fr t="0" v="0"/><fr t="2" v="1"/></anim></obj></func>
    <func name="late"><obj name="box"><anim tp="pos_x"><fr t="1" v="0"/><fr t="2" v="0"/></anim></obj></func>
    <func name="stack">
      <obj name="front"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="back"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
    </func>
    <func name="nest">
      <obj name="parent"><anim tp="pos_x"><fr t="0" v="10"/></anim></obj>
      <obj name="kid"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
    </func>
    <func name="wrap">
      <obj name="box">
        <anim tp="pos_x" loop="1" loop_frame="1"><fr t="0" v="0"/><fr t="1" v="10"/><fr t="2" v="20"/></anim>
        <anim tp="pos_y"><fr t="10" v="0"/></anim>
      </obj>
    </func>
    <func name="ease0"><obj name="box"><anim tp="pos_x"><fr t="0" v="0" i="0"/><fr t="1" v="100"/></anim></obj></func>
    <func name="ease1"><obj name="box"><anim tp="pos_x"><fr t="0" v="0" i="1"/><fr t="1" v="100"/></anim></obj></func>
    <func name="ease2"><obj name="box"><anim tp="pos_x"><fr t="0" v="0" i="2"/><fr t="1" v="100"/></anim></obj></func>
    <func name="ease3"><obj name="box"><anim tp="pos_x"><fr t="0" v="0" i="3"/><fr t="1" v="100"/></anim></obj></func>
    <func name="ease4"><obj name="box"><anim tp="pos_x">
      <fr t="0" v="0" i="4" fm_v="100"/><fr t="1" v="100" bm_v="100"/></anim></obj></func>
  </funcs>
</animation>)";

// Each test starts with animation object "c", built from kScene and attached to the origin.
// Further objects can be made with Make.
class ComplexAnim : public AnimSceneTest {
  protected:
    // The font is added only when MakeDejaVuFont returns one; the text test asserts it is present
    // instead of failing here. The scene must be written before Make so that "c" reads it.
    void SetUp() override {
        AnimSceneTest::SetUp();
        if (auto font = MakeDejaVuFont()) resources.Add("assets/fonts/sans.qvfnt", font);
        Write("assets/gfx/scene.xml", kScene);
        Make("c");
    }
    // The resource path has no extension. An ASSERT in this helper ends only the helper, but the
    // failure is still recorded for the test.
    void Make(const std::string& name) {
        Run("qv.obj.Create('" + name + "', 'anim'); qv.obj.Set('" + name +
            "', {res = 'assets/gfx/scene'}); qv.obj.Attach('" + name + "', 'qv_origin')");
        ASSERT_NE(dynamic_cast<qV_AnimImpl_Complex*>(Anim(name)->GetImpl()), nullptr);
    }
    // The static_cast relies on Make having checked that "c" got the complex implementation.
    qV_AnimImpl_Complex& Impl() { return *static_cast<qV_AnimImpl_Complex*>(Anim("c")->GetImpl()); }
    void Play(const std::string& function) { Run("qv.obj.anim.Play('c', '" + function + "')"); }
    // The track offset of "box" (object 0) in the last evaluation.
    float BoxOffsetX() {
        // Object ids follow file order, with children numbered after their parent: box 0, front 1,
        // back 2, parent 3, kid 4, holder 5, mesh 6, label 7, sparks 8, steady 9.
        const qV_ComplexInstance* box = Impl().FindInstance(0);
        EXPECT_NE(box, nullptr);
        // Returning NaN makes every following float comparison fail as well, not only the
        // EXPECT_NE above.
        return box ? box->offsetX : NAN;
    }
    // Counts pixels in the half-open rectangle [x0, x1) × [y0, y1) whose red channel is above 128;
    // white text counts, black background does not.
    int BrightPixels(int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += Pixel(x, y).r > 128;
        return count;
    }
};

// "move" takes box.pos_x from 0 at 0 s to 40 at 1 s. At 0.5 s the offset is 20, so the
// 8-pixel-wide red frame covers x 20..27 on rows 10..17. The frame property is 0.5 s × 60 = 30.
TEST_F(ComplexAnim, ATrackMovesAPictureToWhereItsKeysSayAtThatTime) {
    Play("move");
    Frame(0.5f);
    EXPECT_EQ(Number("qv.obj.Get('c').frame"), 30.0f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(24, 14), kAnimRed)) << "x 20..27 at half way";
    EXPECT_TRUE(Near(Pixel(12, 14), kAnimBlack));
    EXPECT_TRUE(Near(Pixel(30, 14), kAnimBlack));
}

// "fade" takes alpha from 0 to 1 over 2 s, so at 1 s it is 0.5. Red 255 × 0.5 ≈ 128 lands in the
// third Bgra byte. The owner's alp 0.5 then multiplies it again: 255 × 0.25 ≈ 64.
TEST_F(ComplexAnim, AnAlphaTrackFadesThePicture) {
    Play("fade");
    Frame(1.0f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(4, 14), Bgra{0, 0, 128, 255}, 4)) << "red at alpha 0.5";
    Run("qv.obj.Set('c', {alp = 0.5})");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(4, 14), Bgra{0, 0, 64, 255}, 4)) << "and the owner's alpha on top";
}

// The only track of "late" starts at t = 1. After 0.5 s nothing is drawn; after 1.1 s the box
// shows at pos_x 0, which covers x 0..7.
TEST_F(ComplexAnim, AnObjectIsInvisibleBeforeItsFirstKey) {
    Play("late");
    Frame(0.5f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(4, 14), kAnimBlack));
    Frame(0.6f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(4, 14), kAnimRed));
}

// front (blue) spans x 34..41 and back (green, z -1) spans 30..37, both from row 30. Pixel 36 lies
// in the overlap, where the higher z wins; pixel 31 is covered only by back.
TEST_F(ComplexAnim, PositionZOrdersDrawingWhateverTheFileOrder) {
    Play("stack");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(36, 33), kAnimBlue)) << "z -1 (green) is drawn first, below";
    EXPECT_TRUE(Near(Pixel(31, 33), kAnimGreen));
}

// The parent's track offset of 10 adds to its pos_x of 4, giving 14..21. The kid's pos_x of 20 is
// relative to that, giving 34..41. x 26 lies in the gap between them.
TEST_F(ComplexAnim, NestedObjectsFollowTheirParents) {
    Play("nest");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(16, 53), kAnimBlue)) << "parent at 4 + 10";
    EXPECT_TRUE(Near(Pixel(36, 53), kAnimRed)) << "kid at 4 + 10 + 20";
    EXPECT_TRUE(Near(Pixel(26, 53), kAnimBlack));
}

// 0.9 s plus 0.2 s passes the 1 s duration. Time then stops at 1, the box rests on its last key at
// 40, and the callback has run once with sender "c". A further frame adds no call.
TEST_F(ComplexAnim, ANonLoopingFunctionEndsAtItsDurationWithOneTriggerCall) {
    Run(R"lua(calls = 0; qv.obj.anim.Play("c", "move", function(p) calls = calls + 1; who = p.sender end))lua");
    Frame(0.9f);
    Frame(0.2f);
    EXPECT_EQ(Number("calls"), 1.0f);
    EXPECT_EQ(Text("who"), "c");
    EXPECT_FALSE(Truth("qv.obj.Get('c').playing"));
    EXPECT_FLOAT_EQ(Impl().CurrentTime(), 1.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 40.0f);
    Frame(0.5f);
    EXPECT_EQ(Number("calls"), 1.0f);
}

// The pos_y key at t = 10 lies past the pos_x keys, so "wrap" is still playing at 2.5 s while
// pos_x repeats from key 1 (t = 1). The first evaluation past t = 2 shows the last key. The next
// one carries the 0.5 s overshoot from t = 1, giving 1.5 and 15. After +0.5 s the track is at t =
// 2 and shows 20. After +0.25 s it overshoots again and shows 20 once more; the following Frame(0)
// gives t = 1.25, which is 12.5.
TEST_F(ComplexAnim, ALoopingTrackShowsItsLastKeyOnceThenRepeatsFromTheLoopFrame) {
    Play("wrap");
    Frame(2.5f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 20.0f) << "the wrap shows the last key";
    Frame(0.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 15.0f) << "then 1..2 again";
    Frame(0.5f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 20.0f);
    Frame(0.25f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 12.5f);
}

// Stopping playback and setting frame 30 evaluates each function at exactly 0.5 s. Mode 0 is
// linear (50). Mode 1 gives 100·(1 − cos 45°) = 29.29, and mode 2 gives 100·sin 45° = 70.71. Mode
// 3 lands on 50 at the midpoint. Mode 4 is a cubic Bézier with values 0, 100, 100, 100, which
// gives 3/8·100 + 3/8·100 + 1/8·100 = 87.5.
TEST_F(ComplexAnim, InterpolationModesAtHalfWay) {
    struct Case {
        const char* function;
        float expected;
    };
    const Case cases[] = {
        {"ease0", 50.0f}, {"ease1", 29.29f}, {"ease2", 70.71f}, {"ease3", 50.0f}, {"ease4", 87.5f},
    };
    for (const Case& c : cases) {
        Play(c.function);
        Run("qv.obj.Set('c', {playing = false, frame = 30})");
        EXPECT_NEAR(BoxOffsetX(), c.expected, 0.01f) << c.function;
    }
}

// The frame value is counted in sixtieths of a second, so 30 becomes 0.5 s. Frame(0) re-evaluates
// without advancing, putting the box at 20. Stop resets the time to 0 and evaluates the first
// state again, putting the box at 0.
TEST_F(ComplexAnim, TheFramePropertySetsTheTimeInSixtiethsAndStopShowsTheFirstState) {
    Play("move");
    Run("qv.obj.Set('c', {frame = 30})");
    EXPECT_FLOAT_EQ(Impl().CurrentTime(), 0.5f);
    EXPECT_EQ(Number("qv.obj.Get('c').frame"), 30.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 20.0f);
    Run("qv.obj.anim.Stop('c')");
    EXPECT_FLOAT_EQ(Impl().CurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 0.0f);
}

TEST_F(ComplexAnim, ActivationLoadsEveryPictureOfTheFileAndDeactivationLetsThemGo) {
    // The picture names are listed once each, in file order. Several objects use "strip", and
    // "mesh" uses "white".
    EXPECT_EQ(Impl().Resource()->resourceNames, (std::vector<std::string>{"strip", "white"}));
    EXPECT_EQ(Impl().PreloadedCount(), 2u);
    Anim("c")->UnloadGraphics();
    EXPECT_EQ(Impl().PreloadedCount(), 0u);
    Anim("c")->LoadGraphics();
    EXPECT_EQ(Impl().PreloadedCount(), 2u);
}

// An unknown function name creates no instances, so the box's place stays black. Afterwards the
// file on disk is damaged, yet "d" receives the same resource object as "c", so the file is not
// read a second time.
TEST_F(ComplexAnim, UnknownFunctionsPlayNothingAndASecondAnimationSharesTheResource) {
    Play("nothing");
    EXPECT_TRUE(Impl().Instances().empty());
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(4, 14), kAnimBlack));
    Write("assets/gfx/scene.xml", "<broken");
    Make("d");
    EXPECT_EQ(static_cast<qV_AnimImpl_Complex*>(Anim("d")->GetImpl())->Resource(), Impl().Resource())
        << "read once, shared through the resource hub";
}

TEST_F(ComplexAnim, AGridTrackDrawsTheTrianglesOfItsVertices) {
    Play("mesh");
    DrawFrame();
    // White 8 x 8 image: vertices are placed around its centre, so the
    // triangle (0,0) (16,0) (0,16) lands at 6..22 from position 10.
    EXPECT_TRUE(Near(Pixel(8, 8), kAnimWhite));
    EXPECT_TRUE(Near(Pixel(18, 8), kAnimWhite));
    // In triangle-local terms, (19,19) is (13,13), whose coordinates sum to 26. That is beyond the
    // hypotenuse x + y = 16, whereas (18,8) sums to 14 and lies inside.
    EXPECT_TRUE(Near(Pixel(19, 19), kAnimBlack)) << "the other half of the square is not drawn";
}

TEST_F(ComplexAnim, GridVertexPropertiesChangeOnlyTheVertexTheyName) {
    Play("mesh");
    auto vertices = [&] {
        // The function's objects are indexed by object id, and mesh is id 6.
        const auto& keys = Impl().CurrentFunction().objects.at(6).tracks.at(0).keys;
        return keys.at(0).grid.vertices;
    };
    // Property names take the form <key tag>_<vertex index>_<axis>.
    Run("qv.obj.Set('c', {grid_wave_3_x = 10})");
    EXPECT_EQ(vertices()[3].x, 10.0f);
    const std::vector<SVertex> before = vertices();
    // Each of these names is ignored: "q" is not an axis, index 4 lies past the four vertices
    // 0..3, and "grid_other" matches no key tag.
    Run("qv.obj.Set('c', {grid_wave_3_q = 7, grid_wave_4_x = 7, grid_other_1_x = 7})");
    EXPECT_EQ(vertices(), before);
    Run("qv.obj.Set('c', {grid_wave_1_y = 3})");
    EXPECT_EQ(vertices()[1].y, 3.0f);
}

TEST_F(ComplexAnim, ValueAndTextOverridesSurviveANewFunctionAndShowInTheProperties) {
    // The "far" override is set before any function plays, and it survives two Play calls.
    Run("qv.obj.Set('c', {far = 10})");
    Play("say");
    Play("move");
    // At 2 s, "move" has ended on its last key, the one tagged "far", which now reads 10 instead
    // of 40.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(BoxOffsetX(), 10.0f) << "the tagged key now says 10";
    Run("qv.obj.Set('c', {greeting = 'Bye'})");
    EXPECT_EQ(Number("qv.obj.Get('c').far"), 10.0f);
    EXPECT_EQ(Text("qv.obj.Get('c').greeting"), "Bye");
    // Lua tables are 1-based, so [1] is the first name, and "burst" sorts before every other
    // function name in kScene.
    EXPECT_EQ(Text("qv.obj.Get('c').anim_funcs[1]"), "burst") << "function names in name order";
}

TEST_F(ComplexAnim, TextsShowTheirTrackTextAndTextOverrides) {
    ASSERT_NE(resources.Find("assets/fonts/sans.qvfnt"), nullptr);
    DrawFrame();
    // Before "say" plays, the label has no key, so rows 16..47 stay dark.
    EXPECT_EQ(BrightPixels(0, 16, 64, 48), 0);
    Play("say");
    DrawFrame();
    EXPECT_GT(BrightPixels(0, 16, 64, 48), 20) << "Hello";
    // Instance 7 is "label".
    EXPECT_EQ(Impl().FindInstance(7)->text->GetText(), "Hello");
    Run("qv.obj.Set('c', {greeting = 'Bye'})");
    // The override takes effect at the next evaluation, here forced by a zero-length frame.
    Frame(0.0f);
    EXPECT_EQ(Impl().FindInstance(7)->text->GetText(), "Bye");
}

// The sprite's anim_tag "slot" matches holder's, so the sprite replaces holder's picture. The
// sprite is an 8 × 8 white picture centred on (40,40), covering 36..43. Holder's green frame would
// cover 40..47, so pixel (46,46) shows whether that frame is drawn.
TEST_F(ComplexAnim, AChildWithAnAnimTagIsDrawnInPlaceOfTheTaggedObject) {
    Run(R"lua(qv.obj.Create("rider", "spr"); qv.obj.Set("rider", {res = "assets/gfx/white", anim_tag = "slot"})
           qv.obj.Attach("rider", "c"))lua");
    Play("hold");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(41, 41), kAnimWhite)) << "the sprite, centred on the holder's place";
    EXPECT_TRUE(Near(Pixel(46, 46), kAnimBlack)) << "the holder's own green picture is not drawn";
    const qV_Matrix m = Anim("c")->GetChildMatrix(FindObject("rider"));
    EXPECT_FLOAT_EQ(m.m[3][0], 40.0f) << "the child's place is the holder's";
    EXPECT_FLOAT_EQ(m.m[3][1], 40.0f);
    Run(R"lua(hits = 0; qv.obj.Set("rider", {input = true, event_mdown = function() hits = hits + 1 end}))lua");
    // Hit testing uses the same replaced place: (41,41) lies inside the sprite, and (1,1) does
    // not.
    Input(qV_InputType::LeftButtonDown, 41, 41);
    EXPECT_EQ(Number("hits"), 1.0f) << "hit where it is drawn";
    Input(qV_InputType::LeftButtonDown, 1, 1);
    EXPECT_EQ(Number("hits"), 1.0f);
    Run(R"lua(qv.obj.Delete("rider"))lua");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(46, 46), kAnimGreen)) << "unlinked: the picture is back";
}

TEST_F(ComplexAnim, NestedParticleSystemsStartWithPlayAndRunFromTheirKey) {
    // Play starts the nested systems. The particle key of sparks is index 1, the one at t = 1, so
    // sparks runs but is not active until 1 s have passed. steady's single key is at t = 0.
    Play("burst");
    const qV_ComplexInstance* sparks = Impl().FindInstance(8);
    const qV_ComplexInstance* steady = Impl().FindInstance(9);
    ASSERT_TRUE(sparks && sparks->particles && steady && steady->particles);
    EXPECT_TRUE(sparks->particles->IsPlaying());
    EXPECT_FALSE(sparks->particlesActive) << "its particle key is the second";
    EXPECT_TRUE(steady->particlesActive);
    Frame(1.5f);
    EXPECT_TRUE(Impl().FindInstance(8)->particlesActive);
    Run("qv.obj.anim.Pause('c', 1)");
    EXPECT_TRUE(Impl().FindInstance(8)->particles->IsPaused());
    // Stop stops sparks' system, but steady's system is marked process-loop and keeps playing.
    Run("qv.obj.anim.Stop('c')");
    EXPECT_FALSE(Impl().FindInstance(8)->particles->IsPlaying());
    EXPECT_TRUE(Impl().FindInstance(9)->particles->IsPlaying()) << "a process-loop system is never stopped";
}

// A nested system names its textures as the animation's own pictures do:
// beside the animation's file.
TEST_F(ComplexAnim, NestedParticleSystemsFindTheirTexturesBesideTheAnimation) {
    Play("burst");
    const qV_ComplexInstance* sparks = Impl().FindInstance(8);
    ASSERT_TRUE(sparks && sparks->particles);
    // The one emitter comes from the "burst" function's ps record of sparks.
    ASSERT_EQ(sparks->particles->emitters.size(), 1u);
    EXPECT_NE(sparks->particles->emitters[0]->texture, nullptr) << "assets/gfx/strip";
}

} // namespace
