// A legacy particle system through the real GL renderer: each emitter's
// particles show its texture, tinted by the emitter's colour, where the
// particles stand; a stopped system without clearing keeps showing them.
#include "scene/GridTestSupport.h"
#include "scene/SceneScriptSupport.h"

#include "support/GlScreen.h"

#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/gl/qV_Render_Impl.h"

namespace {

constexpr int kView = 64;
constexpr Bgra kWhite{255, 255, 255, 255}, kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

class XalPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.Ok());
        ASSERT_TRUE(screen.Ok());
        content.dir.Write("game/assets/g/white.png", TestImages::PngFromBgra(4, 4, SolidImage(4, 4, kWhite)));
        // Two emitters of one still particle each, 8 x 8 (a 4 x 4 image at
        // scale 2): red at (10, 10) and green at (40, 10) of the system.
        content.Write("assets/fx/two.xml",
                      R"(<ps type="xal">
                           <emit res="assets/g/white" lifetime="100000" delay="1000" born_count="1" alpha="1"
                                 scale_x="2" scale_y="2" pos_x="10" pos_y="10" color_r="255"/>
                           <emit res="assets/g/white" lifetime="100000" delay="1000" born_count="1" alpha="1"
                                 scale_x="2" scale_y="2" pos_x="40" pos_y="10" color_g="255"/>
                         </ps>)");
        qV_RegisterGlTextureKinds(content.hub);
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        scene->GetStorage()->DeleteChildren();
    }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }
    void Run(const std::string& code) { ASSERT_TRUE(hub->RunString(code)) << code; }
    void Frame(float dt) {
        qV_FrameTime ft;
        ft.dt = dt;
        hub->RunDeferredCalls();
        scene->Process(ft);
    }

    // The type registry as well: "partsys" objects are made by it.
    qV_EngineServicesScope services{Service_Messages | Service_Scene | Service_Scripts | Service_Types};
    qV_Scene* scene = qV_Engine().scene;
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    GlScreen screen{kView, kView};
    qV_Render_Impl& render = screen.render;
    GridServices content;
};

TEST_F(XalPixels, ParticlesAreDrawnWhereTheyStandInTheirEmittersColour) {
    Run(R"lua(qv.obj.Create("fx", "partsys")
              qv.obj.Set("fx", {res = "assets/fx/two", pos_x = 4, pos_y = 20})
              qv.obj.Attach("fx", "qv_origin"))lua");
    Frame(1.0f / 60); // the first bursts
    auto* system = dynamic_cast<qV_ParticleSystem*>(FindObject("fx"));
    ASSERT_TRUE(system && system->GetImpl());
    auto* legacy = dynamic_cast<qV_PartSysImpl_Xal*>(system->GetImpl());
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->GetParticleCount(), 2);
    ASSERT_TRUE(legacy->Emitters()[0]->texture);
    DrawSceneFrame(*scene, render);
    struct Probe {
        int x, y;
        Bgra colour;
    };
    // Red covers 10..18 x 26..34, green 40..48 x 26..34.
    const Probe probes[] = {{14, 30, kRed},   {11, 27, kRed},   {17, 33, kRed},   {44, 30, kGreen},
                            {41, 33, kGreen}, {30, 30, kBlack}, {8, 30, kBlack},  {14, 24, kBlack},
                            {14, 36, kBlack}, {50, 30, kBlack}, {44, 10, kBlack}, {4, 20, kBlack}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(Pixel(p.x, p.y), p.colour)) << p.x << "," << p.y;

    // Stopped without clearing: the particles stay on screen.
    Run(R"lua(qv.obj.ps.Stop("fx", 0))lua");
    Frame(1.0f / 60);
    DrawSceneFrame(*scene, render);
    EXPECT_TRUE(Near(Pixel(14, 30), kRed));
    EXPECT_TRUE(Near(Pixel(44, 30), kGreen));

    // Stopped with clearing: gone.
    Run(R"lua(qv.obj.ps.Stop("fx", 1))lua");
    Frame(1.0f / 60);
    DrawSceneFrame(*scene, render);
    EXPECT_TRUE(Near(Pixel(14, 30), kBlack));
    EXPECT_TRUE(Near(Pixel(44, 30), kBlack));
}

} // namespace
