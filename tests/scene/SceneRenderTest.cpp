/*
 * Draws scenes onto a 64 x 64 GL screen and reads the pixels back to check placement, colour,
 * alpha and cropping. SetUp writes generated PNGs, an atlas description and a module made of XML
 * and Lua into a temporary folder. It then mounts that folder as the engine's file manager and
 * installs a resource hub that has GL texture kinds registered. The tests load content through
 * Lua, draw a frame with DrawFrame, and check pixels, hit tests, input rectangles and children
 * following a drag. TearDown empties the root and takes the file manager and hub back out of the
 * engine.
 */
#include "scene/SceneScriptSupport.h"

#include "support/GlScreen.h"
#include "tests/support/TestImages.h"

#include "engine/fs/qV_FileManager.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/qV_ResHub.h"

namespace {

constexpr int kSize = 64;
// Bgra lists blue, green, red, alpha, so kRed is {0, 0, 255, 255}.
constexpr Bgra kRed{0, 0, 255, 255}, kBlue{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// A module builds a small scene of sprites from generated images; the
// rendered frame is read back pixel by pixel.
class SceneRender : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        ASSERT_TRUE(screen.Ok());
        // A 16 x 8 atlas page: red left half, blue right half.
        std::vector<uint8_t> page(16 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const Bgra c = x < 8 ? kRed : kBlue;
                uint8_t* p = &page[(y * 16 + x) * 4];
                // Bytes are written in b, g, r, a order, the layout PngFromBgra is handed.
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            }
        dir.Write("game/assets/gfx/page.png", TestImages::PngFromBgra(16, 8, page));
        dir.Write("game/assets/gfx/green.png",
                  TestImages::PngFromBgra(16, 16, SolidImage(16, 16, {0, 255, 0, 255})));
        dir.Write("game/assets/gfx/white.png", TestImages::PngFromBgra(16, 16, SolidImage(16, 16, kWhite)));
        // Frame 0 takes the red left half with its pivot at its corner. The frame aliased 7 takes
        // the blue right half with a pivot of (4, 4), which centres it on the sprite position.
        dir.Write("game/assets/gfx/atlas.xml", std::string(R"lua(<frametexture>
            <frame texture="page" left="0" top="0" widht="8" height="8" x="0" y="0"/>
            <frame texture="page" left="8" top="0" widht="8" height="8" x="4" y="4" alias="7"/>
            </frametexture>)lua"));
        // r_red names its resource with backslashes and r_blue with slashes, and both draw from
        // the same atlas. The 16 x 16 white sprite under r_crop spans 40..56 by 32..48, but the 8
        // x 8 crop only shows 48..56 by 40..48.
        dir.Write("game/assets/mods/picture.xml", std::string(R"lua(<module name="picture"><objs><obj>
            <spr _name="r_red" res="assets\gfx\atlas" frame="0" pos_x="4" pos_y="4"/>
            <spr _name="r_blue" res="assets/gfx/atlas" frame="7" pos_x="40" pos_y="10" scale_x="2" scale_y="2" ang="0.7853982"/>
            <spr _name="r_green" res="assets/gfx/green" pos_x="20" pos_y="40" alp="0.5"/>
            <obj _name="r_crop" pos_x="48" pos_y="40" croprect_init="1" croprect_w="8" croprect_h="8">
              <spr _name="r_white" res="assets/gfx/white"/>
            </obj></obj></objs></module>)lua"));
        // The module's script attaches the four top objects to qv_origin; without that they would
        // not be drawn.
        dir.Write("game/assets/mods/picture.lua",
                  std::string("for _, n in ipairs({'r_red', 'r_blue', 'r_green', "
                              "'r_crop'}) do qv.obj.Attach(n, 'qv_origin') end\n"));
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        qV_RegisterGlTextureKinds(hub_);
        qV_Engine().resHub = &hub_;
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        qV_Engine().resHub = nullptr;
        qV_Engine().fileManager = nullptr;
    }
    void DrawFrame() {
        // A zero-length frame runs deferred script calls and one scene step before the draw, so
        // the scene is up to date.
        Frame(0.0f);
        DrawSceneFrame(*scene, render);
    }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }

    GlScreen screen{kSize, kSize};
    qV_Render_Impl& render = screen.render;
    TestImages::TempDir dir;
    qV_FileManager files;
    qV_ResHub hub_;
};

TEST_F(SceneRender, ModuleSceneOfAtlasFramesRotationAlphaAndCrop) {
    Run(R"lua(qv.mod.Load("assets/mods/picture"))lua");
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(5, 5), kRed)) << "atlas frame 0, pivot at its corner";
    EXPECT_TRUE(Near(Pixel(11, 11), kRed));
    // Frame 0 is 8 pixels wide from x 4, so it covers 4..11 and x 13 stays black.
    EXPECT_TRUE(Near(Pixel(13, 5), kBlack));
    EXPECT_TRUE(Near(Pixel(40, 10), kBlue)) << "alias 7, centred by its pivot";
    // The 16 x 16 square turned by 45 degrees has a half-diagonal of about 11.3. Its tip rises
    // above y 2, while the corner point (33, 3) is 7 + 7 = 14 from the centre in x + y and stays
    // unpainted.
    EXPECT_TRUE(Near(Pixel(40, 2), kBlue)) << "rotated: a diamond reaches up to y 10 - 11";
    EXPECT_TRUE(Near(Pixel(33, 3), kBlack)) << "and leaves its bounding box corners empty";
    // 255 times an alpha of 0.5 gives about 127 of green over the black clear colour.
    EXPECT_TRUE(Near(Pixel(20, 40), Bgra{0, 127, 0, 255}, 3)) << "half-transparent green over black";
    EXPECT_TRUE(Near(Pixel(50, 42), kWhite)) << "inside the crop";
    EXPECT_TRUE(Near(Pixel(44, 38), kBlack)) << "the sprite is cut outside the crop";

    // Parked in storage, the subtree is neither drawn nor holds its textures.
    Run(R"lua(qv.obj.Detach("r_red"))lua");
    // Detaching parks the object in storage, and its texture is released at once.
    EXPECT_EQ(FindObject("r_red")->GetTexture(), nullptr);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(5, 5), kBlack));
}

TEST_F(SceneRender, SpritesHitTestByPixelUnlessTheyHaveAnInputRect) {
    Run(R"lua(qv.mod.Load("assets/mods/picture")
           qv.obj.Set("r_blue", {event_mdown = "hit = qv_params.sender"}))lua");
    // The diamond's bounding box corner is transparent-free here but outside
    // the rotated frame: no hit; the centre hits.
    EXPECT_FALSE(Truth("qv.obj.HitTest('r_blue', 33, 3)"));
    EXPECT_TRUE(Truth("qv.obj.HitTest('r_blue', 40, 10)"));
    // The draw rect is the unscaled frame around its (4, 4) pivot; the scale and the rotation are
    // not part of it.
    EXPECT_EQ(FindObject("r_blue")->GetDrawRect(), (qV_Rect{-4, -4, 8, 8}));
    Run(R"lua(qv.obj.Set("r_red", {frame = 7}))lua");
    // Switching r_red to frame 7 gives it the new frame's rectangle as its inputRect.
    EXPECT_EQ(FindObject("r_red")->inputRect, (qV_Rect{-4, -4, 8, 8}));
}

TEST_F(SceneRender, TransparentCornersAreNotHitUnlessAnInputRectIsGiven) {
    std::vector<uint8_t> ring(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The 2 x 2 block in each corner is transparent, and the rest of the 8 x 8 ring is
            // opaque white.
            const bool corner = (x < 2 || x > 5) && (y < 2 || y > 5);
            uint8_t* p = &ring[(y * 8 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = corner ? 0 : 255;
        }
    dir.Write("game/assets/gfx/ring.png", TestImages::PngFromBgra(8, 8, ring));
    Run(R"lua(qv.obj.Create("ring", "spr"); qv.obj.Set("ring", {res = "assets/gfx/ring", pos_x = 30, pos_y = 30})
           qv.obj.Attach("ring", "qv_origin"))lua");
    // Centred at (30, 30), the ring spans 26..34, so 26.5 falls in local pixel 0 and 30.5 falls in
    // pixel 4.
    EXPECT_FALSE(Truth("qv.obj.HitTest('ring', 26.5, 26.5)")); // corner pixel (0, 0)
    EXPECT_TRUE(Truth("qv.obj.HitTest('ring', 30.5, 30.5)"));
    EXPECT_TRUE(Truth("qv.obj.HitTest('ring', 30.5, 26.5)")); // top edge, opaque
    // An input rectangle covering the whole ring makes the transparent corner count as a hit too.
    Run(R"lua(qv.obj.Set("ring", {inputrect_init = true, inputrect_x = -4, inputrect_y = -4, inputrect_w = 8, inputrect_h = 8}))lua");
    EXPECT_TRUE(Truth("qv.obj.HitTest('ring', 26.5, 26.5)"));
}

} // namespace

namespace {

// Children that keep their parent's position follow it while it is dragged,
// whichever attach type keeps it (0: everything, 1: scale and position,
// 2: position only).
TEST_F(SceneRender, ChildrenFollowADraggedParentForEveryAttachTypeKeepingItsPosition) {
    Run(R"lua(qv.obj.Create("dp", "obj"); qv.obj.Set("dp", {pos_x = 10, pos_y = 10})
           for i, attach in ipairs({0, 1, 2}) do
             local name = "dp_child" .. attach
             qv.obj.Create(name, "spr")
             qv.obj.Set(name, {res = "assets/gfx/white", pos_y = (i - 1) * 20, attachtype = attach})
             qv.obj.Attach(name, "dp")
           end
           qv.obj.Attach("dp", "qv_origin"))lua");
    DrawFrame();
    // Each 16 x 16 white child is centred on (10, row), so x 10 is white and x 40, 30 away, is
    // black.
    for (int y : {10, 30, 50}) {
        EXPECT_TRUE(Near(Pixel(10, y), kWhite)) << "before the drag, row " << y;
        EXPECT_TRUE(Near(Pixel(40, y), kBlack)) << "before the drag, row " << y;
    }

    // The pointer sits on the parent's position before the drag starts, so moving it by 30 moves
    // the parent, and its children, by 30.
    Input(qV_InputType::PointerMove, 10, 10);
    Run(R"lua(qv.obj.StartDrag("dp"))lua");
    Input(qV_InputType::PointerMove, 40, 10);
    DrawFrame();
    for (int y : {10, 30, 50}) {
        // Rows 10, 30 and 50 hold the children with attach types 0, 1 and 2, so (y - 10) / 20
        // gives the type.
        EXPECT_TRUE(Near(Pixel(40, y), kWhite)) << "attach type " << (y - 10) / 20 << " follows the drag";
        EXPECT_TRUE(Near(Pixel(10, y), kBlack)) << "attach type " << (y - 10) / 20 << " left its old place";
    }
}

} // namespace
