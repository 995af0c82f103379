// Particle systems drawn by the GL renderer, read back pixel by pixel.
#include "anim/AnimTestSupport.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/script/qV_Mediator.h"
#include "engine/script/qV_MessageId.h"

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

} // namespace
