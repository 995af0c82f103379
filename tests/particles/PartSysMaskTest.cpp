// Particles born on the opaque pixels of a mask: every particle lands on the
// mask however few opaque pixels it has, in both engines, for the emitter's
// own mask and for a mask object; the choice stays uniform among them.
#include "anim/AnimTestSupport.h"

#include "engine/particles/qV_MaskSampler.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleSystem.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace {

// A 32 x 32 picture, transparent but for the listed pixels.
std::vector<uint8_t> Speckles(std::initializer_list<std::pair<int, int>> opaque) {
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    for (auto [x, y] : opaque)
        for (int c = 0; c < 4; ++c)
            pixels[(static_cast<size_t>(y) * 32 + x) * 4 + c] = 255;
    return TestImages::PngFromBgra(32, 32, pixels);
}

// Emitters of many still particles, drawn as 2 x 2 white dots.
const char* kCurves =
    R"(<part_count><p t="0" v="400"/></part_count><part_lifetime><p t="0" v="100"/></part_lifetime>
    <particles><scale_x><p t="0" v="1"/></scale_x><scale_y><p t="0" v="1"/></scale_y><alpha><p t="0" v="1"/></alpha>
    <color_r><p t="0" v="1"/></color_r><color_g><p t="0" v="1"/></color_g><color_b><p t="0" v="1"/></color_b>
    </particles>)";

class PartSysMask : public AnimSceneTest {
  protected:
    void SetUp() override {
        AnimSceneTest::SetUp();
        RegisterObjectType("partsys", [] { return std::unique_ptr<qV_Object>(new qV_ParticleSystem()); });
        dir.Write("game/assets/gfx/dot.png", TestImages::PngFromBgra(2, 2, SolidImage(2, 2, kAnimWhite)));
        // One opaque pixel of 1024, at (20, 8): centred coordinates (4, -8).
        dir.Write("game/assets/gfx/speck.png", Speckles({{20, 8}}));
    }
    qV_ParticleSystem* Load(const std::string& xml, float x, float y) {
        Write("assets/gfx/ps.xml", xml);
        Run("qv.obj.Create('ps', 'partsys') qv.obj.Set('ps', {res = 'assets/gfx/ps', pos_x = " +
            std::to_string(x) + ", pos_y = " + std::to_string(y) + "}) qv.obj.Attach('ps', 'qv_origin')");
        auto* system = dynamic_cast<qV_ParticleSystem*>(FindObject("ps"));
        return system && system->GetImpl() ? system : nullptr;
    }
    void MaskObjectAt(float x, float y) {
        Run("qv.obj.Create('shape', 'spr') qv.obj.Set('shape', {res = 'assets/gfx/speck', pos_x = " +
            std::to_string(x) + ", pos_y = " + std::to_string(y) + "}) qv.obj.Attach('shape', 'qv_origin')");
    }
    // Every particle drawn is one dot at (x, y): that pixel is lit and no
    // pixel away from it is.
    void ExpectOnlyAt(int x, int y) {
        DrawFrame();
        EXPECT_EQ(Pixel(x, y).g, 255);
        int elsewhere = 0;
        for (int py = 0; py < kAnimViewSize; ++py)
            for (int px = 0; px < kAnimViewSize; ++px)
                if (std::abs(px - x) > 1 || std::abs(py - y) > 1) elsewhere += Pixel(px, py).g > 0;
        EXPECT_EQ(elsewhere, 0) << "lit pixels away from the mask's point";
    }
};

TEST_F(PartSysMask, EveryParticleLandsOnAOnePixelMaskInBothEnginesAndBothWays) {
    struct Case {
        const char* what;
        bool legacy, maskObject;
        int x, y; // where the one opaque point lands on screen
    };
    const Case cases[] = {
        {"emitter's own mask", false, false, 20 + 4, 40 - 8},
        {"mask object", false, true, 36, 24},
        {"legacy engine, mask object", true, true, 36, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::srand(7);
        std::string xml;
        if (c.legacy)
            xml = R"(<ps type="xal"><emit res="assets/gfx/dot" lifetime="100000" delay="1000" born_count="300"
                       alpha="1" scale_x="1" scale_y="1" color_r="255" color_g="255" color_b="255"/></ps>)";
        else
            xml = std::string(R"(<ps type="rnd" ver="1.3"><emit playing="1" lifetime="1" res="dot">)") +
                  (c.maskObject ? "" : R"(<mask res="speck"/>)") + kCurves + "</emit></ps>";
        // The own mask rides on the system at (20, 40); the mask object is
        // a sprite at (32, 32) and the system stands at the origin.
        qV_ParticleSystem* system = Load(xml, c.maskObject ? 0 : 20, c.maskObject ? 0 : 40);
        ASSERT_NE(system, nullptr);
        if (c.maskObject) {
            MaskObjectAt(32, 32);
            Run("qv.obj.ps.SetMaskObj('ps', 'shape') qv.obj.ps.Restart('ps')");
        }
        Frame(0.1f);
        const int count = system->GetImpl()->GetParticleCount();
        EXPECT_GE(count, 30);
        if (auto* rnd = dynamic_cast<qV_PartSysImpl_Rnd*>(system->GetImpl())) {
            for (const qV_Particle& p : rnd->ActiveEmitters()[0]->run.particles) {
                EXPECT_EQ(p.x, c.maskObject ? 36.0f : 4.0f);
                EXPECT_EQ(p.y, c.maskObject ? 24.0f : -8.0f);
            }
        }
        // The shape itself is transparent but for its point: it adds
        // nothing to the picture.
        ExpectOnlyAt(c.x, c.y);
        Run("qv.obj.Delete('ps') qv.obj.Delete('shape')");
    }
}

// Beyond the tries every mask gets, the point comes from the mask's list of
// opaque pixels, each equally likely; a mask the tries do hit never needs
// the list, and one without an opaque pixel gives up.
TEST_F(PartSysMask, TheSearchIsUniformOverOpaquePixelsAndListsOnlyWhenTriesMiss) {
    dir.Write("game/assets/gfx/pair.png", Speckles({{3, 5}, {30, 29}}));
    dir.Write("game/assets/gfx/solid.png", TestImages::PngFromBgra(32, 32, SolidImage(32, 32, kAnimWhite)));
    dir.Write("game/assets/gfx/clear.png", Speckles({}));
    const std::shared_ptr<qV_Texture> pair = resources.GetTexture("assets/gfx/pair");
    const std::shared_ptr<qV_Texture> full = resources.GetTexture("assets/gfx/solid");
    const std::shared_ptr<qV_Texture> clear = resources.GetTexture("assets/gfx/clear");
    ASSERT_TRUE(pair && full && clear);
    std::srand(11);

    qV_MaskSampler sampler;
    std::map<std::pair<float, float>, int> seen;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        float x = 0, y = 0;
        ASSERT_TRUE(sampler.Draw(pair, 32, 32, 0, 4, x, y));
        ++seen[{x, y}];
    }
    ASSERT_EQ(seen.size(), 2u) << "only the two opaque pixels";
    EXPECT_EQ(seen.count({3.0f - 16, 5.0f - 16}), 1u);
    EXPECT_EQ(seen.count({30.0f - 16, 29.0f - 16}), 1u);
    for (const auto& [point, n] : seen)
        EXPECT_NEAR(n, kDraws / 2, kDraws / 10) << "each about half of the time";
    EXPECT_EQ(sampler.ListCount(), 1u) << "listed once";

    float x = 0, y = 0;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sampler.Draw(full, 32, 32, 0, 64, x, y));
    EXPECT_EQ(sampler.ListCount(), 1u) << "an opaque mask is found by its first try";

    // The first tries are the plain search: the same draws give the same
    // point as the loop the engines had.
    std::srand(5);
    const float rx = static_cast<float>(std::rand() % 32) - 16,
                ry = static_cast<float>(std::rand() % 32) - 16;
    std::srand(5);
    ASSERT_TRUE(sampler.Draw(full, 32, 32, 0, 64, x, y));
    EXPECT_EQ(x, rx);
    EXPECT_EQ(y, ry);

    EXPECT_FALSE(sampler.Draw(clear, 32, 32, 0, 64, x, y)) << "nothing to land on";
    EXPECT_FALSE(sampler.Draw(full, 0.5f, 32, 0, 64, x, y)) << "under a pixel wide";
    sampler.Clear();
    EXPECT_EQ(sampler.ListCount(), 0u);
}

} // namespace
