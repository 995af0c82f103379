/*
 * Tests frame animations, where named functions list atlas frame indexes with a frame time in
 * milliseconds, a loop flag and an optional cross-fade. The FrameAnim fixture writes fly.xml with
 * five functions over the atlas "strip", places "fly" at (8, 8) and steps it through Lua commands
 * and properties. Judging by the pixel checks, atlas frames 0, 1 and 2 draw red, green and blue.
 * Further tests cover a cursor that plays an animation, end triggers that delete or reload their
 * own object, bad commands and property values, atoi-style XML parsing, sharing through the
 * resource cache, and the choice between binary and XML files.
 */
#include "anim/AnimTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/anim/qV_AnimImpl_Complex.h"
#include "engine/anim/qV_AnimImpl_Frame.h"
#include "engine/scene/qV_Cursor.h"

#include <tinyxml2.h>

#include <filesystem>

namespace {

class FrameAnim : public AnimSceneTest {
  protected:
    void SetUp() override {
        AnimSceneTest::SetUp();
        // frametime is in milliseconds, so "40" means 0.04 seconds. The "empty" function has no
        // frames.
        Write("assets/gfx/fly.xml", R"(<animation type="frame" frame_texture="strip">
            <function name="run" frametime="40" loop="1"><frame idx="0"/><frame idx="1"/><frame idx="2"/></function>
            <function name="once" frametime="100" loop="0"><frame idx="1"/><frame idx="2"/></function>
            <function name="fade" frametime="100" loop="1" alpha="1"><frame idx="0"/><frame idx="2"/></function>
            <function name="fadeonce" frametime="100" loop="0" alpha="1"><frame idx="0"/><frame idx="2"/></function>
            <function name="empty" frametime="100" loop="1"/>
            </animation>)");
        Run(R"lua(qv.obj.Create("fly", "anim")
               qv.obj.Set("fly", {res = "assets/gfx/fly", pos_x = 8, pos_y = 8})
               qv.obj.Attach("fly", "qv_origin"))lua");
        ASSERT_TRUE(Anim("fly") && Anim("fly")->GetImpl());
    }
    // Assumes "fly" was loaded as a frame animation, which SetUp checks.
    qV_AnimImpl_Frame& Impl() { return *static_cast<qV_AnimImpl_Frame*>(Anim("fly")->GetImpl()); }
    int FrameOf(const char* name) {
        return static_cast<int>(Number(std::string("qv.obj.Get('") + name + "').frame"));
    }
};

TEST_F(FrameAnim, FunctionsSwitchAdvanceOneFrameAtATimeAndLoop) {
    Run(R"lua(qv.obj.anim.Play("fly", "run"))lua");
    EXPECT_EQ(FrameOf("fly"), 0);
    EXPECT_TRUE(Truth("qv.obj.Get('fly').playing"));
    EXPECT_EQ(Text("qv.obj.Get('fly').animfunc"), "run");
    Frame(0.1f);
    // Overshoot: 0.04 - 0.1 = -0.06, and adding the next frame's 0.04 leaves -0.02.
    EXPECT_EQ(FrameOf("fly"), 1) << "a long step still advances one frame";
    // 0.04 - 0.1 overshoots by 0.06; the next frame's 0.04 is added to that.
    EXPECT_NEAR(Impl().TimeLeft(), -0.02f, 1e-5f);
    Frame(0.0f);
    // Time left is still below zero at -0.02, so the frame advances, leaving -0.02 + 0.04 = 0.02.
    EXPECT_EQ(FrameOf("fly"), 2) << "the overshoot advances again on the next update";
    // 0.02 - 0.05 drops below zero past index 2, the last frame, so the run wraps to index 0.
    Frame(0.05f);
    EXPECT_EQ(FrameOf("fly"), 0) << "a looping function starts over";

    Run(R"lua(qv.obj.anim.Play("fly", "once"))lua");
    EXPECT_EQ(FrameOf("fly"), 1) << "switching functions shows the new first frame";
    Run(R"lua(qv.obj.anim.Play("fly", "nosuchfunction"))lua");
    EXPECT_TRUE(Truth("qv.obj.Get('fly').playing"));
    EXPECT_EQ(FrameOf("fly"), 1) << "an unknown function changes nothing visible";
    Run(R"lua(qv.obj.anim.Pause("fly", 1))lua");
    EXPECT_FALSE(Truth("qv.obj.Get('fly').playing"));
    Frame(1.0f);
    EXPECT_EQ(FrameOf("fly"), 1) << "paused";
    // After Stop the frame property reads 0.
    Run(R"lua(qv.obj.anim.Stop("fly"))lua");
    EXPECT_EQ(FrameOf("fly"), 0);
}

// A cursor described by an animation plays its "DoAnim" sequence (through
// the starter the engine core installs) and moves on as the cursor is
// processed.
TEST_F(FrameAnim, ACursorDescribedByAnAnimationPlaysDoAnim) {
    Write("assets/gfx/cur.xml", R"(<animation type="frame" frame_texture="strip">
        <function name="other" frametime="40" loop="1"><frame idx="0"/></function>
        <function name="DoAnim" frametime="40" loop="1"><frame idx="1"/><frame idx="2"/></function>
        </animation>)");
    // The starter is installed only around Load and then restored, so it is needed only while
    // loading. Restoring it keeps the process-wide setting unchanged for other tests.
    const qV_Cursor::AnimationStarter before = qV_Cursor::GetAnimationStarter();
    qV_Cursor::SetAnimationStarter(&qV_Animation::StartCursorSequence);
    qV_Cursor cursor;
    cursor.Load("assets/gfx/cur", 0);
    qV_Cursor::SetAnimationStarter(before);
    ASSERT_TRUE(cursor.GetEntry(0).isAnimation);

    cursor.Select(0);
    cursor.SetPos(40, 40);
    // The drawer captures the local cursor by reference and is cleared at the end of the test.
    render.SetCursorDrawer([&](qV_Render& r) { cursor.Draw(r); });
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(43, 43), kAnimGreen)) << "DoAnim's first frame at the pointer";
    // 0.05 is longer than DoAnim's 0.04 frame time, so one Process call moves from atlas 1 (green)
    // to atlas 2 (blue).
    const qV_FrameTime step{0.05f, 0.05f, 0.0f};
    cursor.Process(step);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(43, 43), kAnimBlue)) << "its second frame";
    render.SetCursorDrawer(nullptr);
}

TEST_F(FrameAnim, ANonLoopingFunctionEndsOnItsLastFrameAndCallsTheEndTriggerOnce) {
    // "once" shows indexes 1 and 2 for 0.1 seconds each. Ten 0.1 steps run well past the end, and
    // the trigger must still fire only once.
    Run(R"lua(ended = 0
           qv.obj.anim.Play("fly", "once", function(p) ended = ended + 1; sender = p.sender end))lua");
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(Number("ended"), 1.0f);
    EXPECT_EQ(Text("sender"), "fly");
    EXPECT_FALSE(Truth("qv.obj.Get('fly').playing"));
    EXPECT_EQ(FrameOf("fly"), 2);

    // The trigger as a line of script text, set through properties.
    Run(R"lua(qv.obj.Set("fly", {animfunc = "once", endtrig = "texttrig = qv_params.sender", playing = true}))lua");
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_EQ(Text("texttrig"), "fly");
}

TEST_F(FrameAnim, AnEndTriggerMayDeleteTheAnimationOrReplaceItsResource) {
    // The trigger swaps the resource for a path that does not exist while the animation is inside
    // its own update.
    Run(R"lua(qv.obj.anim.Play("fly", "once", function() qv.obj.Set("fly", {res = "assets/anims/none"}) end))lua");
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            Frame(0.1f);
        EXPECT_TRUE(log.Contains("assets/anims/none.xml"));
    }
    // The failed load leaves the object with no implementation.
    EXPECT_EQ(Anim("fly")->GetImpl(), nullptr);
    // Reloads the real resource, then checks that a trigger deleting its own object removes it.
    Run(R"lua(qv.obj.Set("fly", {res = "assets/gfx/fly"})
           qv.obj.anim.Play("fly", "once", function() qv.obj.Delete("fly") end))lua");
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_EQ(FindObject("fly"), nullptr);
}

TEST_F(FrameAnim, CommandsOnOtherKindsAndWrongPropertyKindsAreHarmless) {
    // Play and Stop on a sprite, on an object that does not exist and with no arguments at all
    // must all pass without effect.
    Run(R"lua(qv.obj.Create("plain", "spr"); qv.obj.anim.Play("plain", "run"); qv.obj.anim.Stop("plain")
           qv.obj.anim.Play("missing", "run"); qv.obj.anim.Play())lua");
    LogCapture log;
    Run(R"lua(qv.obj.Set("fly", {playing = {}, frame = "x"}))lua");
    // The table value for 'playing' is refused with this logged error, and playing stays false.
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'playing' (Data_Table) to Data_Bool"));
    EXPECT_FALSE(Truth("qv.obj.Get('fly').playing"));
    // A function with no frames never starts, so the frame set by hand survives a long update.
    Run(R"lua(qv.obj.anim.Play("fly", "empty"); qv.obj.Set("fly", {frame = 2}))lua");
    Frame(1.0f);
    EXPECT_EQ(FrameOf("fly"), 2) << "a function without frames does not start";
}

TEST_F(FrameAnim, AFrameIsDrawnFromTheAtlasAndCrossFadesIntoTheNextAtHalfTime) {
    Run(R"lua(qv.obj.anim.Play("fly", "run"))lua");
    // After 0.05 against a 0.04 frame time, index 1 (green) is drawn over 8..15. (20, 11) lies
    // outside the square.
    Frame(0.05f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(11, 11), kAnimGreen)) << "frame 1 of the atlas";
    EXPECT_TRUE(Near(Pixel(20, 11), kAnimBlack));

    Run(R"lua(qv.obj.anim.Play("fly", "fade"))lua");
    DrawFrame();
    // "fade" starts on index 0 (red) with index 2 (blue) blended over it at zero weight.
    EXPECT_TRUE(Near(Pixel(11, 11), kAnimRed)) << "right after a change the next frame is invisible";
    Frame(0.05f);
    DrawFrame();
    // 0.05 of a 0.1 frame is half-way, giving blue at half alpha over red: about 127 blue and 128
    // red.
    EXPECT_TRUE(Near(Pixel(11, 11), Bgra{127, 0, 128, 255}, 3)) << "half-way: blue over red at half alpha";
    Frame(0.049f);
    DrawFrame();
    // After 0.099 of the 0.1 frame the blue weight is almost 1.
    EXPECT_TRUE(Near(Pixel(11, 11), kAnimBlue, 4)) << "just before the change: nearly all blue";

    Run(R"lua(qv.obj.anim.Play("fly", "fadeonce"))lua");
    // The first step reaches index 2, the last frame. With no frame after it, nothing is blended
    // over it and the pixel stays full blue.
    Frame(0.1f);
    Frame(0.05f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(11, 11), kAnimBlue)) << "the last frame of a run that ends fades into nothing";
}

TEST_F(FrameAnim, ASecondAnimationOfTheSameResourceSharesItAndReadsNoFile) {
    // SetUp's load must have left a cache entry. Deleting the file then proves that "fly2" took
    // its data from the cache.
    ASSERT_NE(resources.Find(qV_Animation::CacheKey("assets/gfx/fly")), nullptr);
    std::filesystem::remove(dir.Path("game/assets/gfx/fly.xml"));
    Run(R"lua(qv.obj.Create("fly2", "anim"); qv.obj.Set("fly2", {res = "assets/gfx/fly"}))lua");
    ASSERT_NE(Anim("fly2")->GetImpl(), nullptr);
    Run(R"lua(qv.obj.anim.Play("fly2", "once"))lua");
    EXPECT_EQ(FrameOf("fly2"), 1);
}

TEST_F(FrameAnim, ChildrenWithAnAnimTagAreLeftToTheAnimation) {
    // "tagged" carries an anim_tag and "free" does not. Both are at (30, 10 or 30) relative to
    // "fly" at (8, 8), which gives 38.
    Run(R"lua(qv.obj.Create("tagged", "spr")
           qv.obj.Set("tagged", {res = "assets/gfx/white", pos_x = 30, pos_y = 30, anim_tag = "wing"})
           qv.obj.Create("free", "spr"); qv.obj.Set("free", {res = "assets/gfx/white", pos_x = 30, pos_y = 10})
           qv.obj.Attach("tagged", "fly"); qv.obj.Attach("free", "fly"))lua");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(38, 18), kAnimWhite)) << "an untagged child is drawn as usual";
    EXPECT_TRUE(Near(Pixel(38, 38), kAnimBlack)) << "a tagged child is the animation's to draw";
    // Clearing the tag alone is not enough. Stop rebuilds the child links, and only then is the
    // child drawn again.
    Run(R"lua(qv.obj.Set("tagged", {anim_tag = ""}); qv.obj.anim.Stop("fly"))lua");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(38, 38), kAnimWhite)) << "untagged, it is drawn again once the links are rebuilt";
}

TEST(FrameAnimXml, AttributesFollowAtoiAndDocumentOrder) {
    tinyxml2::XMLDocument doc;
    // Values go through atoi: "40ms" gives 40, loop "2" is not 1, idx "x" gives 0 and a missing
    // idx gives 0. Functions are kept in document order.
    ASSERT_EQ(doc.Parse(R"(<animation type="frame">
        <function name="a" frametime="40ms" loop="2" alpha="1"><frame idx="3"/><frame idx="x"/><frame/></function>
        <function frametime="" loop="1"/></animation>)"),
              tinyxml2::XML_SUCCESS);
    qV_AnimImpl_Frame::qV_FrameAnimRes res;
    ASSERT_TRUE(qV_ParseFrameAnimXml(doc, res));
    EXPECT_EQ(res.frameTexture, "") << "a missing frame texture is an empty name";
    ASSERT_EQ(res.functions.size(), 2u);
    EXPECT_FLOAT_EQ(res.functions[0].frameTime, 0.04f);
    EXPECT_FALSE(res.functions[0].loop) << "only 1 loops";
    EXPECT_TRUE(res.functions[0].alpha);
    EXPECT_EQ(res.functions[0].frames, (std::vector<int32_t>{3, 0, 0}));
    EXPECT_EQ(res.functions[1].name, "");
    EXPECT_TRUE(res.functions[1].loop);
    EXPECT_FALSE(res.functions[1].alpha);
}

// Uses the plain scene fixture unchanged.
class AnimLoading : public AnimSceneTest {};

TEST_F(AnimLoading, BinaryFilesWinOverXmlAndDamagedOnesLogOneLine) {
    Write("assets/anims/both.xml", R"(<animation type="frame" frame_texture="x"/>)");
    // A binary resource of the complex kind: stream flag, tagged kind, empty root.
    Write("assets/anims/both.anm", std::string("\x01\x01\x07"
                                               "complex\x00",
                                               11));
    // A complex root with a field id no record has.
    Write("assets/anims/badcomplex.anm", std::string("\x01\x01\x07"
                                                     "complex\x63",
                                                     11));
    // A two-byte file that is expected to log a "damaged" line.
    Write("assets/anims/broken.anm", std::string("\x01\x00", 2));
    Write("assets/anims/other.xml", R"(<animation type="particles"/>)");
    Write("assets/anims/flashless.xml", R"(<animation version="1"/>)");
    Write("assets/anims/bad.xml", R"(<animation type="frame")");
    struct Case {
        const char* res;
        size_t lines;
        const char* text;
    };
    // Each case gives the resource, how many log lines it must produce and the text that must
    // appear. Every case leaves the object without an implementation.
    const Case cases[] = {
        {"assets/anims/badcomplex", 1, "damaged"},
        {"assets/anims/broken", 1, "damaged"},
        {"assets/anims/missing", 1, "Error: file not found assets/anims/missing.xml."},
        {"assets/anims/other", 0, ""},
        {"assets/anims/flashless", 0, ""},
        // Unreadable XML names the file and line (the author must learn why
        // nothing shows).
        {"assets/anims/bad", 1, "Error: animation assets/anims/bad.xml:1: "},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Run(std::string("qv.obj.Create('a', 'anim'); qv.obj.Set('a', {res = '") + c.res + "'})");
        EXPECT_EQ(Anim("a")->GetImpl(), nullptr) << c.res;
        EXPECT_EQ(log.Lines().size(), c.lines) << c.res;
        if (c.lines) {
            EXPECT_TRUE(log.Contains(c.text)) << c.res;
        }
        // Deletes 'a' so the next case can create an object with the same name.
        Run("qv.obj.Delete('a')");
    }
    // "both" exists as .anm and .xml, and the binary file is the one loaded, which gives a complex
    // implementation.
    Run("qv.obj.Create('a', 'anim'); qv.obj.Set('a', {res = 'assets/anims/both'})");
    EXPECT_NE(dynamic_cast<qV_AnimImpl_Complex*>(Anim("a")->GetImpl()), nullptr);
}

} // namespace
