// Particle systems drawn by the GL renderer, read back pixel by pixel.
#include "anim/AnimTestSupport.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_ParticleQuad.h"
#include "engine/particles/qV_ParticleSystem.h"

#include <algorithm>
#include <vector>

namespace {

// One emitter of one long-lived particle at the emitter's position, drawn
// with the 8 x 8 white picture "gfx/white" (centred on the particle).
std::string OneParticle(const std::string& psAttributes, const std::string& emitAttributes,
                        const std::string& particleCurves) {
    return R"(<ps type="rnd" ver="1.3" )" + psAttributes +
           R"(><emit playing="1" lifetime="10" res="white" )" + emitAttributes + R"(>
        <part_count><p t="0" v="1"/></part_count><part_lifetime><p t="0" v="100"/></part_lifetime>
        <particles><scale_x><p t="0" v="1"/></scale_x><scale_y><p t="0" v="1"/></scale_y>
        <alpha><p t="0" v="1"/></alpha><color_g><p t="0" v="1"/></color_g><color_b><p t="0" v="1"/></color_b>
        )" +
           particleCurves + "</particles></emit></ps>";
}

class PartSysDraw : public AnimSceneTest {
  protected:
    void SetUp() override {
        AnimSceneTest::SetUp();
        RegisterObjectType("partsys", [] { return std::unique_ptr<qV_Object>(new qV_ParticleSystem()); });
    }
    qV_ParticleSystem* Load(const std::string& xml, float x, float y) {
        Write("assets/gfx/ps.xml", xml);
        Run("qv.obj.Create('ps', 'partsys') qv.obj.Set('ps', {res = 'assets/gfx/ps', pos_x = " +
            std::to_string(x) + ", pos_y = " + std::to_string(y) + "}) qv.obj.Attach('ps', 'qv_origin')");
        return dynamic_cast<qV_ParticleSystem*>(FindObject("ps"));
    }
};

TEST_F(PartSysDraw, AParticleIsDrawnWithItsColourAtItsPosition) {
    // Red 1 with the green and blue curves at 1: white.
    qV_ParticleSystem* system = Load(OneParticle("", "", "<color_r><p t=\"0\" v=\"1\"/></color_r>"), 20, 30);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->GetImpl(), nullptr);
    Frame(0.1f);
    ASSERT_EQ(system->GetImpl()->GetParticleCount(), 1);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(20, 30), kAnimWhite));
    EXPECT_TRUE(Near(Pixel(17, 27), kAnimWhite));
    EXPECT_TRUE(Near(Pixel(25, 30), kAnimBlack)) << "8 pixels wide, centred";
    EXPECT_TRUE(Near(Pixel(45, 45), kAnimBlack));

    // Without red: cyan. Stopped without clearing: nothing drawn.
    Run("qv.obj.Delete('ps')");
    system = Load(OneParticle("", "", ""), 40, 40);
    ASSERT_NE(system, nullptr);
    Frame(0.1f);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(40, 40), Bgra{255, 255, 0, 255}));
    Run("qv.obj.ps.Stop('ps', 0)");
    EXPECT_EQ(system->GetImpl()->GetParticleCount(), 1);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(40, 40), kAnimBlack));
}

// A free system's particles stay where they were born when the object
// moves; a bound one's move with it.
TEST_F(PartSysDraw, FreeParticlesStayInTheWorld) {
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "free" : "bound");
        qV_ParticleSystem* system = Load(
            OneParticle(free ? "free=\"1\"" : "", "", "<color_r><p t=\"0\" v=\"1\"/></color_r>"), 16, 16);
        ASSERT_NE(system, nullptr);
        Frame(0.1f);
        DrawFrame();
        EXPECT_TRUE(Near(Pixel(16, 16), kAnimWhite));
        Run("qv.obj.Set('ps', {pos_x = 40})");
        DrawFrame();
        EXPECT_TRUE(Near(Pixel(16, 16), free ? kAnimWhite : kAnimBlack));
        EXPECT_TRUE(Near(Pixel(40, 16), free ? kAnimBlack : kAnimWhite));
        Run("qv.obj.Delete('ps')");
    }
}

// A location offset moves a free system's particles along with the object.
TEST_F(PartSysDraw, ALocationOffsetCarriesFreeParticles) {
    qV_ParticleSystem* system =
        Load(OneParticle("free=\"1\"", "", "<color_r><p t=\"0\" v=\"1\"/></color_r>"), 16, 16);
    ASSERT_NE(system, nullptr);
    Frame(0.1f);
    DrawFrame();
    Run("qv.obj.Set('ps', {pos_x = 40})");
    qV_Engine().mediator->Send(&qV_Msg::Command_LocationOffset, nullptr);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(16, 16), kAnimBlack));
    EXPECT_TRUE(Near(Pixel(40, 16), kAnimWhite));
}

// Particles spawn only on the opaque pixels of the emitter's own mask or of
// the mask object: here the left half of an 8 x 8 picture.
TEST_F(PartSysDraw, ParticlesSpawnOnOpaqueMaskPixels) {
    std::vector<uint8_t> half(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            half[(y * 8 + x) * 4 + 3] = 0;
    dir.Write("game/assets/gfx/half.png", TestImages::PngFromBgra(8, 8, half));
    const std::string many = R"(<part_count><p t="0" v="400"/></part_count>)";
    qV_ParticleSystem* system = Load(
        R"(<ps type="rnd" ver="1.3"><emit playing="1" lifetime="1" res="white"><mask res="half" scale_x="2"/>)" +
            many + R"(<part_lifetime><p t="0" v="100"/></part_lifetime></emit></ps>)",
        32, 32);
    ASSERT_NE(system, nullptr);
    Frame(0.1f);
    auto* engine = static_cast<qV_PartSysImpl_Rnd*>(system->GetImpl());
    ASSERT_GT(engine->GetParticleCount(), 20);
    for (const qV_Particle& p : engine->ActiveEmitters()[0]->run.particles) {
        EXPECT_GE(p.x, -8.0f);
        EXPECT_LT(p.x, 0.0f) << "left half, twice as wide";
        EXPECT_GE(p.y, -4.0f);
        EXPECT_LT(p.y, 4.0f);
    }

    // A sprite as the mask object, 20 to the right: points in the world.
    Run("qv.obj.Delete('ps') qv.obj.Create('shape', 'spr') qv.obj.Set('shape', {res = 'assets/gfx/half', "
        "pos_x = 20}) "
        "qv.obj.Attach('shape', 'qv_origin')");
    system = Load(R"(<ps type="rnd" ver="1.3"><emit playing="1" lifetime="1" res="white">)" + many +
                      R"(<part_lifetime><p t="0" v="100"/></part_lifetime></emit></ps>)",
                  0, 0);
    ASSERT_NE(system, nullptr);
    Run("qv.obj.ps.Restart('ps') qv.obj.ps.SetMaskObj('ps', 'shape')");
    Frame(0.1f);
    engine = static_cast<qV_PartSysImpl_Rnd*>(system->GetImpl());
    ASSERT_GT(engine->GetParticleCount(), 20);
    for (const qV_Particle& p : engine->ActiveEmitters()[0]->run.particles) {
        EXPECT_GE(p.x, 16.0f);
        EXPECT_LT(p.x, 20.0f);
    }
}

// A fountain near the top-right corner: particles moving, turning, scaling
// and fading, some wholly off screen (left out), some across the edges. The
// picture is the one every particle sent as two triangles of its own gives.
TEST_F(PartSysDraw, ParticlesPartlyOffScreenDrawAsEveryParticleSentWhole) {
    qV_ParticleSystem* system = Load(
        R"(<ps type="rnd" ver="1.3"><emit playing="1" loop="1" lifetime="1" res="white" blendmode="2">
        <part_count><p t="0" v="300"/></part_count><part_lifetime><p t="0" v="3"/></part_lifetime>
        <spread><p t="0" v="6.28"/></spread>
        <particles>
          <speed_x><p t="0" v="30" mb_v="20"/></speed_x><speed_y><p t="0" v="30" mb_v="20"/></speed_y>
          <scale_x><p t="0" v="0.5" mb_v="0.4"/><p t="1" v="1.5"/></scale_x>
          <scale_y><p t="0" v="0.7" mb_v="0.4"/><p t="1" v="1.2"/></scale_y>
          <rotate_speed><p t="0" v="2" mb_v="2"/></rotate_speed>
          <alpha><p t="0" v="0.6"/><p t="1" v="0.1"/></alpha>
          <color_r><p t="0" v="0.5"/></color_r><color_g><p t="0" v="0.3"/></color_g><color_b><p t="0" v="0.2"/></color_b>
        </particles></emit></ps>)",
        56, 6);
    ASSERT_NE(system, nullptr);
    for (int i = 0; i < 12; ++i)
        Frame(0.1f);
    auto* engine = static_cast<qV_PartSysImpl_Rnd*>(system->GetImpl());
    ASSERT_EQ(engine->ActiveEmitters().size(), 1u);
    const SEmitter& emitter = *engine->ActiveEmitters()[0];
    ASSERT_TRUE(emitter.texture);
    render.ForceRedraw();
    DrawFrame();
    std::vector<uint8_t> drawn, whole;
    int w = 0, h = 0;
    ASSERT_TRUE(render.ReadBackBuffer(drawn, w, h));

    // The same particles, every one as two triangles, none left out.
    qV_DrawParams params;
    params.matrix = qV_Matrix::Translation(56, 6);
    const qV_ParticleQuadShape shape(emitter.texture->GetFrameRect(0), emitter.texture->GetUVRect(0));
    qV_VertexList triangles;
    int outside = 0, across = 0;
    for (const qV_Particle& p : emitter.run.particles) {
        qV_Vertex corners[4];
        qV_ParticleCornerPositions(p, shape, params, false, corners);
        qV_ParticleCornerColours(p, shape, params, p.alpha, corners);
        int in = 0;
        for (const qV_Vertex& v : corners)
            in += v.x >= 0 && v.x <= kAnimViewSize && v.y >= 0 && v.y <= kAnimViewSize;
        outside += in == 0;
        across += in > 0 && in < 4;
        for (int i : {0, 1, 2, 3, 2, 1})
            triangles.Add(corners[i]);
    }
    EXPECT_GT(outside, 20) << "the scene must leave particles out";
    EXPECT_GT(across, 5) << "and cut some at the edges";
    qV_DrawParams state;
    state.blendmode = 2;
    render.ForceRedraw();
    render.BeginFrame();
    render.BeginDraw();
    render.DrawVertices(emitter.texture, triangles, state);
    render.EndDraw();
    render.EndFrame();
    ASSERT_TRUE(render.ReadBackBuffer(whole, w, h));
    ASSERT_EQ(drawn.size(), whole.size());
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](uint8_t b) { return b > 16 && b < 255; }), 1000)
        << "the particles are drawn";
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += drawn[i] != whole[i];
    EXPECT_EQ(differing, 0u);
}

// A mask without one opaque pixel spawns nowhere in particular, but returns.
TEST_F(PartSysDraw, AClearMaskDoesNotHang) {
    dir.Write("game/assets/gfx/clear.png", TestImages::PngFromBgra(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0)));
    qV_ParticleSystem* system = Load(
        R"(<ps type="rnd" ver="1.3"><emit playing="1" lifetime="1" res="white"><mask res="clear"/>)"
        R"(<part_count><p t="0" v="50"/></part_count><part_lifetime><p t="0" v="100"/></part_lifetime></emit></ps>)",
        0, 0);
    ASSERT_NE(system, nullptr);
    Frame(0.1f);
    EXPECT_GT(system->GetImpl()->GetParticleCount(), 0);
}

} // namespace
