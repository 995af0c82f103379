// The legacy engine among scene objects: births on a mask object's opaque
// pixels, and free emitters born and drawn in the parent's space.
#include "scene/GridTestSupport.h"

#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A 4 x 4 image that is opaque everywhere or nowhere.
class MaskTexture : public qV_Texture {
  public:
    explicit MaskTexture(bool opaqueEverywhere) : opaque(opaqueEverywhere) {
        width = height = texWidth = texHeight = 4;
    }
    bool Load(const std::string&) override { return true; }
    qV_DeviceTexture* GetDeviceTexture(int) const override { return nullptr; }
    bool IsTransparentAt(int, int) const override { return !opaque; }
    bool opaque;
};

class PartSysXalScene : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.Ok());
        content.hub.Add("assets/g/opaque", std::make_shared<MaskTexture>(true));
        content.hub.Add("assets/g/clear", std::make_shared<MaskTexture>(false));
    }
    void TearDown() override {
        qV_Engine().scene->GetRoot()->DeleteChildren();
        qV_Engine().scene->GetStorage()->DeleteChildren();
    }
    void Run(const std::string& code) { ASSERT_TRUE(qV_Engine().scriptHub->RunString(code)) << code; }

    // "ps" at (30, 40) under "holder" at (100, 0), driven by a legacy engine
    // of one emitter with the given attributes.
    qV_PartSysImpl_Xal* Legacy(const std::string& attributes) {
        if (!FindObject("ps"))
            Run(R"lua(qv.obj.Create("holder", "spr") qv.obj.Set("holder", {pos_x = 100})
                  qv.obj.Attach("holder", "qv_origin")
                  qv.obj.Create("ps", "partsys") qv.obj.Set("ps", {pos_x = 30, pos_y = 40})
                  qv.obj.Attach("ps", "holder"))lua");
        auto* object = dynamic_cast<qV_ParticleSystem*>(FindObject("ps"));
        if (!object) return nullptr;
        const std::string text =
            R"(<ps type="xal"><emit lifetime="1000" delay="1000" born_count="1" alpha="1" )"
            R"(scale_x="1" scale_y="1" res="assets/g/opaque" )" +
            attributes + "/></ps>";
        tinyxml2::XMLDocument document;
        if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
        auto engine = std::make_unique<qV_PartSysImpl_Xal>(object);
        engine->LoadXml(*document.RootElement());
        qV_PartSysImpl_Xal* raw = engine.get();
        object->SetImpl(std::move(engine));
        return raw;
    }
    const SLegacyParticle& First(const qV_PartSysImpl_Xal& engine) {
        return *engine.Emitters()[0]->particles.front();
    }

    qV_EngineServicesScope services{Service_Messages | Service_Scene | Service_Scripts | Service_Types};
    GridServices content;
};

TEST_F(PartSysXalScene, ParticlesAreBornOnTheMaskObjectsOpaquePixels) {
    qV_PartSysImpl_Xal* engine = Legacy(R"(pos_x="5" pos_y="-5" free="1")");
    ASSERT_NE(engine, nullptr);
    Run(R"lua(qv.obj.Create("shape", "spr")
              qv.obj.Set("shape", {res = "assets/g/opaque", pos_x = 200, pos_y = 300, scale_x = 10, scale_y = 10})
              qv.obj.Attach("shape", "qv_origin"))lua");
    ASSERT_NE(FindObject("shape"), nullptr);
    engine->SetMask(FindObject("shape"), 1);
    ASSERT_EQ(engine->MaskObject(), FindObject("shape"));
    ASSERT_TRUE(FindObject("shape")->GetTexture());
    for (int i = 0; i < 20; ++i) {
        engine->Stop(true);
        engine->Start();
        engine->Update(0);
        ASSERT_EQ(engine->GetParticleCount(), 1);
        // A pixel of the 4 x 4 image (-2..1 around its centre), placed by the
        // mask's own matrix (scale 10 at (200, 300)), plus the emitter's
        // position; a free emitter with a mask is not moved to the system.
        const SLegacyParticle& p = First(*engine);
        EXPECT_GE(p.x, 200 - 20 + 5);
        EXPECT_LE(p.x, 200 + 10 + 5);
        EXPECT_GE(p.y, 300 - 20 - 5);
        EXPECT_LE(p.y, 300 + 10 - 5);
        EXPECT_EQ(std::fmod(p.x - 5, 10.0f), 0.0f) << "whole pixels of the image";
    }

    // A mask without any opaque pixel gives up and bears at the emitter.
    Run(R"lua(qv.obj.Set("shape", {res = "assets/g/clear"}))lua");
    Run(R"lua(qv.obj.Detach("shape") qv.obj.Attach("shape", "qv_origin"))lua");
    auto* shape = FindObject("shape");
    ASSERT_NE(shape, nullptr);
    shape->UnloadGraphics();
    shape->LoadGraphics();
    ASSERT_TRUE(shape->GetTexture());
    ASSERT_FALSE(shape->GetTexture()->HitTestPixel(0, 0, qV_DrawParams{}));
    engine->Stop(true);
    engine->Start();
    engine->Update(0);
    ASSERT_EQ(engine->GetParticleCount(), 1);
    EXPECT_EQ(First(*engine).x, 5);
    EXPECT_EQ(First(*engine).y, -5);
}

TEST_F(PartSysXalScene, FreeEmittersLiveInTheParentsSpace) {
    qV_PartSysImpl_Xal* engine = Legacy(R"(pos_x="5" pos_y="6" free="1")");
    ASSERT_NE(engine, nullptr);
    engine->Activate();
    engine->Update(0);
    ASSERT_EQ(engine->GetParticleCount(), 1);
    // Born where the system stands in its parent: (30, 40) plus the offset.
    EXPECT_FLOAT_EQ(First(*engine).x, 35);
    EXPECT_FLOAT_EQ(First(*engine).y, 46);
    // Drawn with the parent's world matrix, not the system's own.
    GridCaptureRender render;
    render.BeginFrame();
    render.BeginDraw();
    qV_DrawParams params;
    params.matrix = qV_Matrix::Translation(999, 999);
    engine->Render(render, params);
    render.EndDraw();
    ASSERT_EQ(render.draws.size(), 1u);
    EXPECT_FLOAT_EQ(render.draws[0].vertices[0].x, 100 + 35 - 2);
    EXPECT_FLOAT_EQ(render.draws[0].vertices[0].y, 46 - 2);

    // Not free: born at its own position, drawn with the system's matrix.
    qV_PartSysImpl_Xal* bound = Legacy(R"(pos_x="5" pos_y="6")");
    ASSERT_NE(bound, nullptr);
    bound->Activate();
    bound->Update(0);
    EXPECT_FLOAT_EQ(First(*bound).x, 5);
    GridCaptureRender second;
    second.BeginFrame();
    second.BeginDraw();
    bound->Render(second, params);
    second.EndDraw();
    ASSERT_EQ(second.draws.size(), 1u);
    EXPECT_FLOAT_EQ(second.draws[0].vertices[0].x, 999 + 5 - 2);
}

} // namespace
