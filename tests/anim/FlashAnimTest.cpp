/*
 * Tests the flash-style animation format at two levels: the XML parser on its own, and a running
 * animation object inside a scene. The Parse helper feeds an XML string straight to
 * qV_ParseFlashAnimXml and returns the resulting SFlashAnimData. The FlashAnim fixture instead
 * writes a file, creates and attaches an 'anim' object through Lua, and then steps time and reads
 * the frame number, the time left and drawn pixels back. In the XML, picture states name objects
 * by their index in the objects list, and each state carries over the attributes it leaves out.
 */
#include "anim/AnimTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/anim/qV_AnimImpl_Flash.h"

#include <tinyxml2.h>

namespace {

// Uses EXPECT rather than ASSERT so that a failed parse still returns the partly filled data. The
// folder is put in front of each object's res, so res "a" becomes "f/a".
SFlashAnimData Parse(const std::string& xml, const std::string& folder = "f/") {
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    SFlashAnimData data;
    EXPECT_TRUE(qV_ParseFlashAnimXml(doc, folder, data));
    return data;
}

TEST(FlashAnimXml, StatesCarryTheTwelveAttributesOverFromThePicturesLastState) {
    // Frame 1 names id 0 alone, so its state must repeat frame 0's twelve values. Ids 7 and -1
    // match none of the two objects. Frame 2 changes only pos_x.
    const SFlashAnimData data = Parse(R"(<animation version="1" fps="25" loop="1" loop_frame="1" alp="0.5"
            m00="2" pos_x="3" color_g="0.25">
        <objects><object res="a" type="texture" w="100" h="50" id="pa"/><object res="b" type="frametexture" w="8" h="8"/></objects>
        <frames>
          <frame><object id="0" frame="4" blendmode="2" alp="0.5" m00="2" m01="0.5" m10="-0.5" m11="3"
                     pos_x="10" pos_y="20" color_r="0.1" color_g="0.2" color_b="0.3"/></frame>
          <frame><object id="0"/><object id="1"/><object id="7"/><object id="-1"/></frame>
          <frame><object id="0" pos_x="11"/></frame>
        </frames></animation>)");
    // fps 25 gives a frame duration of 1 / 25 = 0.04 seconds.
    EXPECT_FLOAT_EQ(data.frameDuration, 0.04f);
    EXPECT_EQ(data.loop, 1);
    EXPECT_EQ(data.loopFrame, 1);
    EXPECT_FLOAT_EQ(data.root.alpha, 0.5f);
    EXPECT_FLOAT_EQ(data.root.matrix.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(data.root.matrix.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(data.root.color_g, 0.25f);
    ASSERT_EQ(data.objects.size(), 2u);
    EXPECT_EQ(data.objects[0].path, "f/a");
    EXPECT_EQ(data.objects[0].id, "pa");
    EXPECT_FLOAT_EQ(data.objects[0].width, 100.0f);
    EXPECT_EQ(data.objects[1].type, "frametexture");
    ASSERT_EQ(data.frames.size(), 3u);
    const qV_DrawParams& first = data.frames[0][0].params;
    // Of the four states in frame 1, ids 7 and -1 have no picture, which leaves ids 0 and 1.
    ASSERT_EQ(data.frames[1].size(), 2u) << "states of pictures that do not exist are left out";
    const qV_DrawParams& repeated = data.frames[1][0].params;
    EXPECT_EQ(repeated.frame, 4);
    EXPECT_EQ(repeated.blendmode, 2);
    EXPECT_FLOAT_EQ(repeated.alpha, 0.5f);
    EXPECT_TRUE(repeated.matrix == first.matrix);
    EXPECT_FLOAT_EQ(repeated.matrix.m[0][1], 0.5f);
    EXPECT_FLOAT_EQ(repeated.matrix.m[1][0], -0.5f);
    EXPECT_FLOAT_EQ(repeated.color_b, 0.3f);
    // Id 1 appears for the first time with nothing but its id, so every value takes its default.
    const qV_DrawParams& fresh = data.frames[1][1].params;
    EXPECT_TRUE(fresh.matrix == qV_Matrix{}) << "a first appearance with only an id is the identity";
    EXPECT_FLOAT_EQ(fresh.alpha, 1.0f);
    EXPECT_FLOAT_EQ(fresh.color_r, 1.0f);
    // Only pos_x changes to 11. pos_y 20 and m11 3 are carried over from frame 0 through frame 1.
    const qV_DrawParams& moved = data.frames[2][0].params;
    EXPECT_FLOAT_EQ(moved.matrix.m[3][0], 11.0f);
    EXPECT_FLOAT_EQ(moved.matrix.m[3][1], 20.0f);
    EXPECT_FLOAT_EQ(moved.matrix.m[1][1], 3.0f);
}

TEST(FlashAnimXml, RatesThatAreNotPositiveGiveNoFrameDuration) {
    // Each rate is zero, negative, unparsable or vanishingly small, and for every one of them
    // frameDuration must stay exactly 0.
    for (const char* fps : {"0", "-5", "x", "nan", "1e-60"}) {
        const SFlashAnimData data = Parse(std::string(R"(<animation version="1" fps=")") + fps +
                                          R"("><frames><frame/><frame/></frames></animation>)");
        EXPECT_EQ(data.frameDuration, 0.0f) << fps << ": one frame per update, never an endless wait";
    }
}

// Frames are written by the test; the scene runs them.
class FlashAnim : public AnimSceneTest {
  protected:
    // n frames; picture "a" (white, 8 x 8) moves right by 1 per frame from x = 10.
    static std::string Moving(int n, const std::string& rootAttributes) {
        // The root attributes are spliced into the animation tag. For frame i, picture 0 sits at
        // (10 + i, 10) and picture 1 shows atlas frame 2 at (40, 30 + i). Frame 3, for example,
        // puts picture 0 at x 13 and picture 1 at y 33.
        std::string xml = R"(<animation version="1" fps="25" )" + rootAttributes + R"(>
            <objects><object res="white" type="texture" w="8" h="8" id="a"/>
                     <object res="strip" type="frametexture" w="8" h="8" id="b"/></objects><frames>)";
        for (int i = 0; i < n; ++i)
            xml += "<frame><object id=\"0\" pos_x=\"" + std::to_string(10 + i) +
                   "\" pos_y=\"10\"/><object id=\"1\" frame=\"2\" pos_x=\"40\" pos_y=\"" +
                   std::to_string(30 + i) + "\"/></frame>";
        return xml + "</frames></animation>";
    }
    // The res path is given without its extension and is found as the .xml file written just
    // before. An ASSERT failure here returns from Make only.
    void Make(const std::string& name, const std::string& xml) {
        Write("assets/gfx/" + name + ".xml", xml);
        Run("qv.obj.Create('" + name + "', 'anim'); qv.obj.Set('" + name + "', {res = 'assets/gfx/" + name +
            "'}); qv.obj.Attach('" + name + "', 'qv_origin')");
        ASSERT_NE(Anim(name)->GetImpl(), nullptr);
    }
    qV_AnimImpl_Flash& Impl(const std::string& name) {
        // Assumes the object was loaded from a flash-format file.
        return *static_cast<qV_AnimImpl_Flash*>(Anim(name)->GetImpl());
    }
    int FrameOf(const std::string& name) {
        return static_cast<int>(Number("qv.obj.Get('" + name + "').frame"));
    }
};

TEST_F(FlashAnim, FixedRateFramesLoopBackToTheLoopFrameWithoutCallingTheTrigger) {
    Make("loop", Moving(30, R"(loop="1" loop_frame="10")"));
    // A callback is passed, but a looping run never reaches an end, so calls must stay 0.
    Run(R"lua(calls = 0; qv.obj.anim.Play("loop", "any", function() calls = calls + 1 end))lua");
    // The first 0.05 step moves to frame 1. 0.04 - 0.05 overshoots by 0.01, and the next 0.04 is
    // added to give 0.03.
    Frame(0.05f);
    EXPECT_EQ(FrameOf("loop"), 1);
    EXPECT_NEAR(Impl("loop").TimeLeft(), 0.03f, 1e-5f);
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i) {
        Frame(0.04f);
        seen.push_back(FrameOf("loop"));
    }
    // Each 0.04 step advances one frame, so seen[i] = i + 2 up to frame 29 at i = 27. Frames
    // 10..29 make 20 steps, so frame 29 comes again at i = 47.
    EXPECT_EQ(seen[27], 29);
    EXPECT_EQ(seen[28], 10) << "after the last frame comes the loop frame";
    EXPECT_EQ(seen[47], 29);
    EXPECT_EQ(seen[48], 10);
    EXPECT_EQ(Number("calls"), 0.0f);
}

TEST_F(FlashAnim, ARunThatEndsKeepsItsLastFrameAndCallsTheTriggerOnce) {
    // Three frames with no looping: two steps reach frame 2, and the next step ends the run.
    Make("once", Moving(3, R"(loop="0")"));
    Run(R"lua(calls = 0; qv.obj.anim.Play("once", "", function(p) calls = calls + 1; who = p.sender end))lua");
    for (int i = 0; i < 10; ++i)
        Frame(0.04f);
    EXPECT_EQ(Number("calls"), 1.0f);
    EXPECT_EQ(Text("who"), "once");
    EXPECT_FALSE(Truth("qv.obj.Get('once').playing"));
    EXPECT_EQ(FrameOf("once"), 2);
    DrawFrame();
    // The last state puts picture a at (12, 10), and its 8 x 8 square covers pixel (13, 13).
    EXPECT_TRUE(Near(Pixel(13, 13), kAnimWhite)) << "the last frame stays on screen";
}

TEST_F(FlashAnim, PicturesAreDrawnCentredWithTheirFramesAndChildrenFollowThem) {
    // Root pos_x 2 moves every picture. Rider is bound to picture b, and the missing object
    // "nobody" to picture a.
    Make("show", Moving(5, R"(loop="0" pos_x="2")"));
    Run(R"lua(qv.obj.Create("rider", "spr"); qv.obj.Set("rider", {res = "assets/gfx/white"})
           qv.obj.Attach("rider", "show")
           qv.obj.anim.AttachChildToObj("show", "rider", "b")
           qv.obj.anim.AttachChildToObj("show", "nobody", "a"))lua");
    DrawFrame();
    // Picture a: image centred on its own rect, then offset by half its size:
    // it covers x 12..19 (root pos_x 2 + state 10).
    EXPECT_TRUE(Near(Pixel(13, 11), kAnimWhite));
    EXPECT_TRUE(Near(Pixel(20, 11), kAnimBlack));
    // Picture b: atlas frame 2 (blue), pivot at its corner, offset by 4.
    EXPECT_TRUE(Near(Pixel(47, 35), kAnimBlue));
    EXPECT_TRUE(Near(Pixel(45, 33), kAnimBlack));

    Run(R"lua(qv.obj.anim.Play("show", ""))lua");
    Frame(0.04f);
    // Frame 1 puts picture b at 40 + root 2 = 42 and at y 31, and the child is moved there.
    EXPECT_FLOAT_EQ(FindObject("rider")->pos_x, 42.0f) << "moved to picture b's translation at the change";
    EXPECT_FLOAT_EQ(FindObject("rider")->pos_y, 31.0f);
    Run(R"lua(qv.obj.Set("rider", {pos_x = 5}))lua");
    EXPECT_FLOAT_EQ(FindObject("rider")->pos_x, 5.0f) << "free between frame changes";
    DrawFrame();
    // Frame 1 puts picture a at 2 + 11 = 13, so it now covers x 13..20.
    EXPECT_TRUE(Near(Pixel(14, 11), kAnimWhite)) << "frame 1: picture a one unit further right";
    EXPECT_TRUE(Near(Pixel(5, 31), kAnimWhite)) << "the child is drawn by the usual tree walk";

    // A child that leaves is never touched again.
    Run(R"lua(qv.obj.Delete("rider"))lua");
    // Deleting the rider must not stop the frame change to 2, even though the rider was bound to
    // picture b.
    Frame(0.04f);
    EXPECT_EQ(FrameOf("show"), 2);
}

TEST_F(FlashAnim, AlphaMultipliesRootOwnerAndStateAndTheFramePropertyJumps) {
    // Object 1 has an unknown type, and its state must draw nothing.
    Make("dim", R"(<animation version="1" fps="10" alp="0.5">
        <objects><object res="white" type="texture" w="8" h="8"/><object res="x" type="unknown" w="8" h="8"/></objects>
        <frames><frame><object id="1"/><object id="0" alp="0.5" pos_x="10" pos_y="10"/></frame>
                <frame><object id="0" pos_x="30" pos_y="30" color_g="0" color_b="0"/></frame></frames></animation>)");
    Run(R"lua(qv.obj.Set("dim", {alp = 0.5}))lua");
    DrawFrame();
    // Root 0.5 × owner 0.5 × state 0.5 = 0.125, and 255 × 0.125 ≈ 32 per channel.
    EXPECT_TRUE(Near(Pixel(15, 15), Bgra{32, 32, 32, 255}, 3)) << "white at 0.125 over black";
    Run(R"lua(qv.obj.Set("dim", {frame = 1, alp = 1}))lua");
    DrawFrame();
    // Frame 1 carries alp 0.5 from frame 0, so 0.5 × 0.5 = 0.25 and red is 255 × 0.25 ≈ 64. Green
    // and blue are multiplied by 0.
    EXPECT_TRUE(Near(Pixel(35, 35), Bgra{0, 0, 64, 255}, 3)) << "colour multipliers of the state";
    Run(R"lua(qv.obj.Set("dim", {frame = 9}))lua");
    // The animation is not playing, so the frame stays at 9 through the update.
    Frame(0.2f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(35, 35), kAnimBlack)) << "a frame outside the list draws nothing";
    Run(R"lua(qv.obj.Set("dim", {playing = true, frame = 1}))lua");
    EXPECT_EQ(FrameOf("dim"), 1) << "playing and frame together start at that frame";
}

TEST_F(FlashAnim, EveryAnimationObjectReadsItsOwnCopy) {
    Make("one", Moving(2, ""));
    // The file is rewritten with 7 frames after "one" has loaded 2. "two" then reads 7, so flash
    // data is parsed per object and not shared.
    Write("assets/gfx/one.xml", Moving(7, ""));
    Run("qv.obj.Create('two', 'anim'); qv.obj.Set('two', {res = 'assets/gfx/one'})");
    EXPECT_EQ(Impl("one").Data().frames.size(), 2u);
    EXPECT_EQ(Impl("two").Data().frames.size(), 7u);
}

} // namespace
