// A grid through the real GL renderer: the mesh shows its texture inside and
// nothing outside, and a vertex moved by a script moves the picture on the
// next frame (the renderer skips repeated frames, so a change must reach it).
#include "scene/GridTestSupport.h"
#include "scene/SceneScriptSupport.h"

#include "support/GlScreen.h"

#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/gl/qV_Render_Impl.h"

namespace {

constexpr int kView = 64;
constexpr Bgra kRed{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

class GridPixels : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        ASSERT_TRUE(screen.Ok());
        content.dir.Write("game/assets/g/red.png", TestImages::PngFromBgra(4, 4, SolidImage(4, 4, kRed)));
        // A 16 x 16 square as two triangles sharing the corners 0 and 2.
        content.Write("assets/g/square.xml",
                      GridXml(R"(texture="red")",
                              {{0, {{0, 0, 0, 0}, {16, 0, 1, 0}, {16, 16, 1, 1}, {0, 16, 0, 1}}}},
                              R"(<triangles><triangle vertex_0="0" vertex_1="1" vertex_2="2"/>
                             <triangle vertex_0="0" vertex_1="2" vertex_2="3"/></triangles>)"));
        qV_RegisterGlTextureKinds(content.hub);
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        scene->GetStorage()->DeleteChildren();
    }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }

    GlScreen screen{kView, kView};
    qV_Render_Impl& render = screen.render;
    GridServices content;
};

TEST_F(GridPixels, DrawsItsMeshAndAMovedVertexMovesThePictureOnTheNextFrame) {
    Run(R"lua(qv.obj.Create("gsq", "grid")
              qv.obj.Set("gsq", {res = "assets/g/square", pos_x = 8, pos_y = 8})
              qv.obj.Attach("gsq", "qv_origin"))lua");
    DrawSceneFrame(*scene, render);
    struct Probe {
        int x, y;
        bool before, after;
    };
    // The square covers 8..24; moving corner 2 to (48, 48) stretches both
    // triangles into a kite that reaches (38, 40) but still not (60, 10).
    const Probe probes[] = {{12, 12, true, true},   {22, 22, true, true},   {38, 40, false, true},
                            {30, 12, false, false}, {60, 10, false, false}, {4, 4, false, false}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(Pixel(p.x, p.y), p.before ? kRed : kBlack)) << p.x << "," << p.y;

    DrawSceneFrame(*scene, render);
    EXPECT_TRUE(render.FrameUnchanged()) << "an unchanged grid repeats the frame";

    Run(R"lua(qv.obj.grid.Set("gsq", 0, {2, {pos_x = 48, pos_y = 48}}))lua");
    Frame(1.0f / 60);
    DrawSceneFrame(*scene, render);
    EXPECT_FALSE(render.FrameUnchanged());
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(Pixel(p.x, p.y), p.after ? kRed : kBlack)) << p.x << "," << p.y << " after the move";
}

} // namespace
