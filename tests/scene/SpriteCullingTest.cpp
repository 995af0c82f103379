// Sprites nobody can see (fully transparent, or with their quad wholly
// outside the screen or the clip) are skipped before batching; the picture
// must not change, and sprites that reach into view through rotation,
// scale, draw offset or their parents must still be drawn.

#include "scene/SceneScriptSupport.h"

#include "tests/support/GlScreen.h"
#include "tests/support/TestImages.h"

#include "engine/fs/qV_FileManager.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_ResHub.h"

#include <vector>

namespace {

constexpr int kSize = 64;
constexpr Bgra kWhite{255, 255, 255, 255};

// Counts the quads that reach the renderer.
class CountingGlRender : public qV_Render_Impl {
  public:
    void DrawTexture(const std::shared_ptr<qV_Texture>& texture, const qV_DrawParams& params) override {
        ++quads;
        qV_Render_Impl::DrawTexture(texture, params);
    }
    int quads = 0;
};

struct CullCase {
    const char* name;    // the case's top object
    const char* objects; // Lua making it (a 16 x 16 white sprite is centred on its position)
    int quads;           // quads that must reach the renderer
    int probeX, probeY;  // a pixel the case must paint white (-1: none)
};

// The screen is 64 x 64.
const CullCase kCases[] = {
    {"cull_alpha0", R"(S("cull_alpha0", {pos_x = 32, pos_y = 32, alp = 0}))", 0, -1, -1},
    {"cull_under_alpha0",
     R"(O("cull_under_alpha0", {pos_x = 32, pos_y = 32, alp = 0}); S("cull_under_alpha0_s", {}, "cull_under_alpha0"))",
     0, -1, -1},
    {"cull_left", R"(S("cull_left", {pos_x = -30, pos_y = 32}))", 0, -1, -1},
    {"cull_below", R"(S("cull_below", {pos_x = 32, pos_y = 74}))", 0, -1, -1},
    {"cull_edge", R"(S("cull_edge", {pos_x = -7, pos_y = 20}))", 1, 0, 20},
    {"cull_rotated",
     R"(S("cull_rotated", {pos_x = 80, pos_y = 32, ang = 0.7853982, scale_x = 2, scale_y = 2}))", 1, 60, 32},
    {"cull_scaled", R"(S("cull_scaled", {pos_x = -40, pos_y = 44, scale_x = 8}))", 1, 10, 44},
    {"cull_drawoff", R"(S("cull_drawoff", {pos_x = 90, pos_y = 10, drawoff_x = -80}))", 1, 10, 10},
    {"cull_parent_out",
     R"(S("cull_parent_out", {pos_x = -50, pos_y = 4}); S("cull_parent_out_c", {pos_x = 95}, "cull_parent_out"))",
     1, 45, 4},
    {"cull_attach2",
     R"(O("cull_attach2", {pos_x = 100, pos_y = 54, ang = 1, scale_x = 3});
        S("cull_attach2_c", {pos_x = -80, attachtype = 2}, "cull_attach2"))",
     1, 20, 54},
    {"cull_crop",
     R"(O("cull_crop", {pos_x = 50, pos_y = 24, croprect_init = true, croprect_x = -4, croprect_y = -4, croprect_w = 8, croprect_h = 8});
        S("cull_crop_in", {}, "cull_crop"); S("cull_crop_out", {pos_y = 20}, "cull_crop"))",
     1, 50, 24},
};

class SpriteCulling : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        ASSERT_TRUE(screen.Ok());
        dir.Write("game/assets/gfx/white.png", TestImages::PngFromBgra(16, 16, SolidImage(16, 16, kWhite)));
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        qV_RegisterGlTextureKinds(hub_);
        qV_Engine().resHub = &hub_;
        Run(R"lua(
            function O(name, props, parent, kind)
                qv.obj.Create(name, kind or "obj"); qv.obj.Set(name, props); qv.obj.Attach(name, parent or "qv_origin")
            end
            function S(name, props, parent)
                O(name, props, parent, "spr"); qv.obj.Set(name, {res = "assets/gfx/white"})
            end)lua");
        for (const CullCase& c : kCases)
            Run(c.objects);
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        qV_Engine().resHub = nullptr;
        qV_Engine().fileManager = nullptr;
    }
    std::vector<uint8_t> DrawFrame() {
        Frame(0.0f);
        render.quads = 0;
        render.BeginFrame();
        render.BeginDraw();
        scene->Draw(render);
        render.EndDraw();
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(render.ReadBackBuffer(pixels, w, h));
        render.EndFrame();
        return pixels;
    }
    void ShowOnly(const char* name) {
        for (const CullCase& c : kCases)
            FindObject(c.name)->visible = name == nullptr || std::string(c.name) == name;
    }

    GlScreenOf<CountingGlRender> screen{kSize, kSize};
    CountingGlRender& render = screen.render;
    TestImages::TempDir dir;
    qV_FileManager files;
    qV_ResHub hub_;
};

TEST_F(SpriteCulling, OnlySpritesThatCanShowReachTheRenderer) {
    for (const CullCase& c : kCases) {
        ShowOnly(c.name);
        DrawFrame();
        EXPECT_EQ(render.quads, c.quads) << c.name;
    }
}

TEST_F(SpriteCulling, ThePictureIsTheSameWithTheCulledSpritesHidden) {
    ShowOnly(nullptr);
    const std::vector<uint8_t> all = DrawFrame();
    for (const CullCase& c : kCases)
        if (c.probeX >= 0) {
            EXPECT_TRUE(Near(ReadBackBufferPixel(c.probeX, c.probeY, kSize), kWhite)) << c.name;
        }
    // Hiding every case that draws nothing must leave every pixel as it was.
    for (const CullCase& c : kCases)
        if (c.quads == 0) FindObject(c.name)->visible = false;
    FindObject("cull_crop_out")->visible = false;
    EXPECT_EQ(DrawFrame(), all);
    // And the ones that draw do paint something.
    FindObject("cull_rotated")->visible = false;
    EXPECT_NE(DrawFrame(), all);
}

} // namespace
