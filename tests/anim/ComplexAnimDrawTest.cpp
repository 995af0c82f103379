// What a complex animation hands to the renderer, read back pixel by pixel:
// nested particle systems (bound, particle-free, with dependent parameters)
// under the owner's draw state, crop rectangles, blend modes, and the blur
// and grayscale states.
#include "anim/AnimTestSupport.h"

#include "engine/anim/qV_AnimImpl_Complex.h"

#include <string>

namespace {

// A nested system of one emitter at the system's origin: `count` particles
// over its 3 s cycle, living long, drawn with the picture `picture`.
std::string Particles(int count, const std::string& picture) {
    return R"(<ps ps_fr_index="0" type="rnd" ver="1.3"><emit playing="1" lifetime="3" res=")" + picture +
           R"("><part_count><p t="0" v=")" + std::to_string(count) + R"("/></part_count>
        <part_lifetime><p t="0" v="100"/></part_lifetime>
        <particles><scale_x><p t="0" v="1"/></scale_x><scale_y><p t="0" v="1"/></scale_y>
        <alpha><p t="0" v="1"/></alpha><color_r><p t="0" v="1"/></color_r>
        <color_g><p t="0" v="1"/></color_g><color_b><p t="0" v="1"/></color_b></particles></emit></ps>)";
}

// Moves from x 0 to 48 over 3 s (16 units a second).
const char* kFly = R"(<anim tp="pos_x"><fr t="0" v="0"/><fr t="3" v="48"/></anim>)";
const char* kHalf = R"(<anim tp="alpha"><fr t="0" v="0.5"/></anim>)";

std::string Scene() {
    return std::string(R"(<animation type="complex">
  <objs>
    <obj name="comet" pos_y="20"><ps is_particle_free="1"/></obj>
    <obj name="twin" pos_y="40"><ps/></obj>
    <obj name="glow" pos_x="24" pos_y="24"><ps/></obj>
    <obj name="loose" pos_x="16" pos_y="24"><ps is_particle_free="1"/></obj>
    <obj name="faded" pos_x="40" pos_y="24"><depend_params alpha="1"/><ps is_particle_free="1"/></obj>
    <obj name="tied" pos_y="40"><depend_params pos_x="1" pos_y="1"/><ps is_particle_free="1"/></obj>
    <obj name="window" res="strip" pos_x="10" pos_y="10" croprect_init="1" croprect_w="4" croprect_h="8"/>
    <obj name="curtain" res="strip" frame="1" pos_x="30" pos_y="10" croprect_init="1" croprect_w="8" croprect_h="8"/>
    <obj name="under" res="strip" frame="1" pos_x="10" pos_y="40"/>
    <obj name="over" res="strip" pos_x="10" pos_y="40" pos_z="1" blendmode="2"/>
    <obj name="cover" res="strip" pos_x="30" pos_y="40" pos_z="1"/>
    <obj name="plain" res="strip" pos_x="10" pos_y="50"/>
    <obj name="soft" res="strip" frame="1" pos_x="20" pos_y="50" blur="2" blur_tag="softness"/>
    <obj name="grey" res="strip" frame="2" pos_x="30" pos_y="50" grayscale="1" grayscale_tag="greyness"/>
  </objs>
  <funcs>
    <func name="fly">
      <obj name="comet">)") +
           Particles(60, "dot") + kFly + R"(</obj>
      <obj name="twin">)" +
           Particles(60, "dot") + kFly + R"(</obj>
    </func>
    <func name="tied"><obj name="tied">)" +
           Particles(60, "dot") + kFly + R"(</obj></func>
    <func name="glow"><obj name="glow">)" +
           Particles(1, "white") + kHalf + R"(</obj></func>
    <func name="alphas">
      <obj name="loose">)" +
           Particles(1, "white") + kHalf + R"(</obj>
      <obj name="faded">)" +
           Particles(1, "white") + kHalf + R"(</obj>
    </func>
    <func name="crop">
      <obj name="window"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="curtain"><anim tp="crop_rect">
        <fr t="0" croprect_w="0" croprect_h="8"/><fr t="1" croprect_w="8" croprect_h="8"/></anim></obj>
    </func>
    <func name="blend">
      <obj name="under"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="over"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="cover"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
    </func>
    <func name="states">
      <obj name="plain"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="soft"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
      <obj name="grey"><anim tp="alpha"><fr t="0" v="1"/></anim></obj>
    </func>
  </funcs>
</animation>)";
}

constexpr Bgra kYellow{0, 255, 255, 255};

class ComplexAnimDraw : public AnimSceneTest {
  protected:
    void SetUp() override {
        AnimSceneTest::SetUp();
        // Particles of 2 x 2 pixels, centred on their position.
        dir.Write("game/assets/gfx/dot.png", TestImages::PngFromBgra(2, 2, SolidImage(2, 2, kAnimWhite)));
        Write("assets/gfx/scene.xml", Scene());
        Run("qv.obj.Create('c', 'anim'); qv.obj.Set('c', {res = 'assets/gfx/scene'}); "
            "qv.obj.Attach('c', 'qv_origin')");
        ASSERT_NE(dynamic_cast<qV_AnimImpl_Complex*>(Anim("c")->GetImpl()), nullptr);
    }
    void Play(const std::string& function) { Run("qv.obj.anim.Play('c', '" + function + "')"); }
    // Time passes in steps, as frames do.
    void Run(const std::string& code) { AnimSceneTest::Run(code); }
    void Advance(float seconds) {
        for (float t = 0; t < seconds - 0.001f; t += 0.1f)
            Frame(0.1f);
    }
    bool Lit(int x, int y) { return Pixel(x, y).g > 128; }
    // The green channel, where white and grey particles show their alpha.
    int Green(int x, int y) { return Pixel(x, y).g; }
};

// A particle-free object's system starts new particles where the object is
// now and leaves those born earlier where they were: a trail along its
// path. The bound twin keeps all of its particles on the object.
TEST_F(ComplexAnimDraw, AParticleFreeSystemLeavesATrailAlongItsObjectsPath) {
    Play("fly");
    Advance(2.0f);
    DrawFrame();
    for (int x : {1, 8, 16, 24, 31})
        EXPECT_TRUE(Lit(x, 20)) << "the free trail covers 0..32 after 2 s; x = " << x;
    EXPECT_FALSE(Lit(36, 20)) << "and nothing ahead of the object";
    EXPECT_TRUE(Lit(32, 40)) << "the bound twin's particles ride on its object at 32";
    for (int x : {1, 16, 28})
        EXPECT_FALSE(Lit(x, 40)) << "and leave no trail; x = " << x;

    // Drawn in the owner's place: moving the owner moves the whole trail.
    Run("qv.obj.Set('c', {pos_x = 10})");
    DrawFrame();
    EXPECT_FALSE(Lit(4, 20));
    EXPECT_TRUE(Lit(11, 20));
    EXPECT_TRUE(Lit(41, 20));
    EXPECT_TRUE(Lit(42, 40));
}

// Dependent parameters that name the position bind the whole system to it
// again, on those axes: no trail.
TEST_F(ComplexAnimDraw, ADependentPositionCarriesAParticleFreeSystemAlong) {
    Play("tied");
    Advance(2.0f);
    DrawFrame();
    EXPECT_TRUE(Lit(32, 40));
    EXPECT_FALSE(Lit(31 - 16, 40));
    EXPECT_FALSE(Lit(1, 40));
    EXPECT_FALSE(Lit(63, 40)) << "not twice the object's position";
}

// A bound system is drawn with its object's block and the owner's after it:
// alpha and colours multiply, the owner's transform follows the object's.
TEST_F(ComplexAnimDraw, ANestedSystemTakesTheOwnersAlphaAndTransformAfterItsObjects) {
    Play("glow");
    Frame(0.1f);
    DrawFrame();
    EXPECT_NEAR(Green(24, 24), 128, 3) << "the object's alpha 0.5";
    Run("qv.obj.Set('c', {alp = 0.5})");
    DrawFrame();
    EXPECT_NEAR(Green(24, 24), 64, 3) << "times the owner's 0.5";
    Run("qv.obj.Set('c', {alp = 1, color_g = 0.5})");
    DrawFrame();
    EXPECT_NEAR(Green(24, 24), 64, 3) << "the owner's colour as well";
    EXPECT_NEAR(Pixel(24, 24).r, 128, 3);
    Run("qv.obj.Set('c', {alp = 0, color_g = 1})");
    DrawFrame();
    EXPECT_EQ(Green(24, 24), 0) << "an invisible owner shows no particles";

    // The owner scaled by 2 about its place: the object lands at 48 and
    // its 8 x 8 particle is drawn 16 x 16.
    Run("qv.obj.Set('c', {alp = 1, scale_x = 2, scale_y = 2})");
    DrawFrame();
    EXPECT_NEAR(Green(48, 48), 128, 3);
    EXPECT_NEAR(Green(41, 41), 128, 3);
    EXPECT_EQ(Green(38, 48), 0);
    EXPECT_EQ(Green(24, 24), 0);
}

// A particle-free object's system takes the object's alpha only when its
// dependent parameters name it.
TEST_F(ComplexAnimDraw, AParticleFreeSystemTakesOnlyTheNamedPartsOfItsObject) {
    Play("alphas");
    Frame(0.1f);
    DrawFrame();
    EXPECT_NEAR(Green(16, 24), 255, 3) << "no dependent parameters: the object's alpha is not used";
    EXPECT_NEAR(Green(40, 24), 128, 3) << "\"alpha\" named: it is";
    Run("qv.obj.Set('c', {alp = 0.5})");
    DrawFrame();
    EXPECT_NEAR(Green(16, 24), 128, 3) << "the owner's alpha always is";
    EXPECT_NEAR(Green(40, 24), 64, 3);
    Run("qv.obj.Set('c', {alp = 1, pos_x = 8})");
    DrawFrame();
    EXPECT_NEAR(Green(48, 24), 128, 3) << "and the owner's transform";
}

// The static crop rectangle and an animated one, in the object's space.
TEST_F(ComplexAnimDraw, CropRectanglesClipTheirObjectInItsOwnSpace) {
    Play("crop");
    Run("qv.obj.Set('c', {frame = 30})"); // 0.5 s: the curtain's rectangle is 4 wide
    Frame(0.0f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(11, 14), kAnimRed));
    EXPECT_TRUE(Near(Pixel(13, 14), kAnimRed));
    EXPECT_TRUE(Near(Pixel(15, 14), kAnimBlack)) << "cut at 10 + 4";
    EXPECT_TRUE(Near(Pixel(33, 14), kAnimGreen));
    EXPECT_TRUE(Near(Pixel(35, 14), kAnimBlack)) << "the animated rectangle, half open";
    Run("qv.obj.Set('c', {frame = 60})");
    Frame(0.0f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(37, 14), kAnimGreen)) << "fully open at 1 s";

    // Under the owner's transform the rectangles move and scale with it.
    Run("qv.obj.Set('c', {frame = 30, pos_x = 2, scale_x = 2})");
    Frame(0.0f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(23, 14), kAnimRed)) << "object at 2 + 20, 16 wide, cut to 8";
    EXPECT_TRUE(Near(Pixel(31, 14), kAnimBlack));
    EXPECT_TRUE(Near(Pixel(63, 14), kAnimGreen)) << "curtain at 62, cut to 8";
}

// An object's own blend mode, and the owner's, which wins when it has one.
TEST_F(ComplexAnimDraw, BlendModesComeFromTheObjectUnlessTheOwnerHasOne) {
    Play("blend");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(14, 44), kYellow)) << "red added over green";
    EXPECT_TRUE(Near(Pixel(34, 44), kAnimRed)) << "normal blending covers";
    Run("qv.obj.Set('c', {blendmode = 2})");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(14, 44), kYellow));
    EXPECT_TRUE(Near(Pixel(34, 44), kAnimRed)) << "added over black";
}

// Blur and grayscale have no visible effect in this renderer: the pictures
// stay as they are, but a different state starts a batch of its own.
// Scripts set them through their tags, and the owner's apply to every
// object.
TEST_F(ComplexAnimDraw, BlurAndGrayscaleStatesReachTheRendererAndLeaveThePixels) {
    Play("states");
    Frame(0.0f); // its keys are all at 0: it has ended, and settings apply at once
    auto expectPictures = [&](const char* when) {
        EXPECT_TRUE(Near(Pixel(14, 54), kAnimRed)) << when;
        EXPECT_TRUE(Near(Pixel(24, 54), kAnimGreen)) << when;
        EXPECT_TRUE(Near(Pixel(34, 54), kAnimBlue)) << when;
    };
    DrawFrame();
    expectPictures("from the file");
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 3) << "plain, blurred, grey: three states";
    Run("qv.obj.Set('c', {softness = 0, greyness = false})");
    DrawFrame();
    expectPictures("tags cleared");
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 1) << "one atlas page, one state";
    EXPECT_EQ(Number("qv.obj.Get('c').softness"), 0.0f);
    Run("qv.obj.Set('c', {grayscale = true})");
    DrawFrame();
    expectPictures("owner grey");
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 1) << "every object grey alike";
    Run("qv.obj.Set('c', {grayscale = false, softness = 3})");
    DrawFrame();
    expectPictures("blurred again");
    EXPECT_EQ(qV_Render::GetNumDrawCalls(), 3);
}

} // namespace
