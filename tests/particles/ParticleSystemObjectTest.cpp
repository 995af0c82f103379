/*
 * Checks the "partsys" scene object: loading a resource from ".prst" or ".xml" into an engine,
 * script properties and functions passed on to that engine, mask objects, and graphics and
 * location-offset messages. The fixture mounts a temporary "game" directory as the file manager.
 * Each test writes its resource files before setting res on "ps", which is made through the script
 * interface. SpyEngine, put in with SetImpl, records each call as a string that tests compare.
 * TearDown empties the scene root and storage and detaches the file manager, so no object carries
 * over between tests.
 */
#include "particles/PrstBytes.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An engine that writes down what it is asked to do.
class SpyEngine : public qV_PartSysImpl {
  public:
    // Keeps a reference to the fixture's calls vector, which must outlive the spy. Start, Stop and
    // SetPaused also call the base class, so the playing and pause state read back by scripts
    // stays in step.
    explicit SpyEngine(std::vector<std::string>& calls) : calls_(calls) {}
    bool LoadBinary(qV_ByteReader&) override { return true; }
    void LoadXml(const tinyxml2::XMLElement&) override {}
    void Activate() override { calls_.push_back("Activate"); }
    void Deactivate() override { calls_.push_back("Deactivate"); }
    void Update(float) override {}
    void Render(qV_Render&, const qV_DrawParams&) override {}
    void Start() override {
        calls_.push_back("Start");
        qV_PartSysImpl::Start();
    }
    void Stop(bool clear) override {
        calls_.push_back(clear ? "Stop(clear)" : "Stop(keep)");
        qV_PartSysImpl::Stop(clear);
    }
    void SetPaused(bool value) override {
        calls_.push_back(value ? "Pause(1)" : "Pause(0)");
        qV_PartSysImpl::SetPaused(value);
    }
    int GetParticleCount() const override { return 0; }
    // Offsets are truncated to int in the record, for example "Offset(5,-20)".
    void OnLocationOffset(float dx, float dy) override {
        calls_.push_back("Offset(" + std::to_string(int(dx)) + "," + std::to_string(int(dy)) + ")");
    }

  private:
    std::vector<std::string>& calls_;
};

// A render whose line drawing does nothing, so the scene's Draw can run and store draw parameters
// without any output.
class NullRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
};

class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.Ok());
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
    }
    void TearDown() override {
        qV_Engine().scene->GetRoot()->DeleteChildren();
        qV_Engine().scene->GetStorage()->DeleteChildren();
        qV_Engine().fileManager = nullptr;
    }

    void Write(const std::string& path, const std::string& text) { dir.Write("game/" + path, text); }
    void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        dir.Write("game/" + path, bytes);
    }
    void Run(const std::string& code) { ASSERT_TRUE(qV_Engine().scriptHub->RunString(code)) << code; }
    bool Truth(const std::string& expression) {
        return qV_Engine().scriptHub->Evaluate("return " + expression)->GetBool();
    }
    // "ps", made through the script interface on first use, given the
    // resource res.
    qV_ParticleSystem* Create(const std::string& res) {
        // "ps" is created and attached under qv_origin only once; later calls only reassign res,
        // and each assignment loads that resource.
        if (!FindObject("ps")) Run("qv.obj.Create('ps', 'partsys') qv.obj.Attach('ps', 'qv_origin')");
        Run("qv.obj.Set('ps', {res = '" + res + "'})");
        return dynamic_cast<qV_ParticleSystem*>(FindObject("ps"));
    }
    qV_PartSysImpl_Rnd* Rnd(qV_ParticleSystem* system) {
        return system ? dynamic_cast<qV_PartSysImpl_Rnd*>(system->GetImpl()) : nullptr;
    }
    // "ps" driven by a spy engine.
    qV_ParticleSystem* CreateSpied() {
        qV_ParticleSystem* system = Create("");
        // SetImpl replaces whatever engine res loaded; with an empty res, no engine was loaded, as
        // the registry test shows.
        if (system) system->SetImpl(std::make_unique<SpyEngine>(calls));
        return system;
    }

    qV_EngineServicesScope services{Service_Messages | Service_Scene | Service_Scripts | Service_Types};
    TestImages::TempDir dir;
    qV_FileManager files;
    std::vector<std::string> calls;
};

// An "rnd" description whose name tells tests which file was loaded.
const char* kXmlNamed = R"(<ps type="rnd" name="from_xml" ver="1.3"><emit name="e" playing="1"/></ps>)";

// A ".prst" with the default header and a single string field, id 1, holding the name.
std::vector<uint8_t> PrstNamed(const std::string& name) {
    PrstBytes b;
    b.Header().FieldStr(1, name).End();
    return b.bytes;
}

TEST_F(ParticleSystemTest, TheTypeRegistryMakesParticleSystems) {
    qV_ParticleSystem* system = Create("");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetTypeName(), "partsys");
    EXPECT_EQ(system->GetImpl(), nullptr);
}

TEST_F(ParticleSystemTest, XmlLoadsAndStartsItself) {
    Write("assets/fx/a.xml", kXmlNamed);
    LogCapture log;
    qV_ParticleSystem* system = Create("assets/fx/a");
    ASSERT_NE(Rnd(system), nullptr);
    EXPECT_EQ(Rnd(system)->name, "from_xml");
    EXPECT_EQ(Rnd(system)->owner, system);
    EXPECT_TRUE(Truth("qv.obj.Get('ps').playing"));
    EXPECT_FALSE(Truth("qv.obj.Get('ps').pause"));
    EXPECT_TRUE(log.Lines().empty());
}

// ".prst" wins; a ".prst" that cannot be read (here: empty) hands over to the
// ".xml" file, while a damaged one is the end of loading.
TEST_F(ParticleSystemTest, BinaryFileIsPreferredAndXmlTakesOverOnlyWhenItCannotBeRead) {
    Write("assets/fx/both.xml", kXmlNamed);
    Write("assets/fx/both.prst", PrstNamed("from_prst"));
    qV_PartSysImpl_Rnd* engine = Rnd(Create("assets/fx/both"));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->name, "from_prst");
    EXPECT_TRUE(engine->IsPlaying());

    Write("assets/fx/unreadable.xml", kXmlNamed);
    // An empty ".prst" counts as unreadable, so the XML is used; the inner LogCapture swallows
    // whatever that fallback logs.
    Write("assets/fx/unreadable.prst", std::string());
    {
        LogCapture quiet;
        engine = Rnd(Create("assets/fx/unreadable"));
    }
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->name, "from_xml");

    // A damaged ".prst" ends loading with no engine and one log line, even though a valid XML
    // exists beside it.
    Write("assets/fx/damaged.xml", kXmlNamed);
    std::vector<uint8_t> damaged = PrstNamed("x");
    damaged.back() = 9; // a field id the system does not have
    damaged.push_back(1);
    Write("assets/fx/damaged.prst", damaged);
    LogCapture log;
    qV_ParticleSystem* system = Create("assets/fx/damaged");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetImpl(), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("assets/fx/damaged.prst is damaged"), std::string::npos) << log.Lines()[0];
}

// Each bad resource leaves the object without engine after exactly one line.
TEST_F(ParticleSystemTest, BadResourcesLeaveNoEngineAndLogOneLine) {
    struct Case {
        const char* res;
        const char* xml;      // written as res + ".xml" unless null
        const char* prstKind; // a ".prst" file of this kind unless null
        const char* line;
    };
    // A missing or empty type is reported as the deprecated type 'complex'. Then come an unknown
    // type, a wrong root, broken XML, a missing file, and a ".prst" of another kind.
    const Case cases[] = {
        {"assets/fx/old", R"(<ps name="x"><emit/></ps>)", nullptr,
         "Error: type 'complex' of particle system is deprecated - res = 'assets/fx/old'"},
        {"assets/fx/emptytype", R"(<ps type=""/>)", nullptr,
         "Error: type 'complex' of particle system is deprecated - res = 'assets/fx/emptytype'"},
        {"assets/fx/unknown", R"(<ps type="fancy"/>)", nullptr, "unknown type 'fancy'"},
        {"assets/fx/notps", R"(<animation type="rnd"/>)", nullptr, "has no root element 'ps'"},
        {"assets/fx/broken", R"(<ps type="rnd"><emit></ps>)", nullptr,
         "Error: particle system assets/fx/broken.xml"},
        {"assets/fx/missing", nullptr, nullptr, "Error: file not found assets/fx/missing.xml."},
        {"assets/fx/otherkind", kXmlNamed, "complex", "holds an unknown kind 'complex'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.res);
        if (c.xml) Write(std::string(c.res) + ".xml", c.xml);
        if (c.prstKind) {
            PrstBytes b;
            b.Header(c.prstKind).End();
            Write(std::string(c.res) + ".prst", b.bytes);
        }
        LogCapture log;
        qV_ParticleSystem* system = Create(c.res);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->GetImpl(), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.line), std::string::npos) << log.Lines()[0];
        // Commands to an object without engine are ignored.
        Run("qv.obj.ps.Start('ps') qv.obj.ps.Restart('ps') qv.obj.ps.SetMaskObj('ps', 'ps')");
        EXPECT_EQ(system->GetImpl(), nullptr);
    }
}

TEST_F(ParticleSystemTest, FreeingTheResourceDropsTheEngineAndLoadingAgainRestoresIt) {
    Write("assets/fx/a.xml", kXmlNamed);
    qV_ParticleSystem* system = Create("assets/fx/a");
    ASSERT_NE(Rnd(system), nullptr);
    system->FreeRes();
    EXPECT_EQ(system->GetImpl(), nullptr);
    EXPECT_FALSE(system->resPrepared);
    system->InitRes();
    EXPECT_NE(Rnd(system), nullptr);
}

// "clear" only chooses how "playing" = false stops; "pause" is applied last.
TEST_F(ParticleSystemTest, PlayingAndPauseProperties) {
    ASSERT_NE(CreateSpied(), nullptr);
    struct Row {
        const char* properties;
        std::vector<std::string> expected;
    };
    // playing = false stops with clearing unless clear is false; clear on its own calls nothing;
    // pause comes after Start even when it is written first.
    const Row rows[] = {
        {"{playing = false}", {"Stop(clear)"}},
        {"{playing = false, clear = false}", {"Stop(keep)"}},
        {"{playing = false, clear = true}", {"Stop(clear)"}},
        {"{playing = true, clear = false}", {"Start"}},
        {"{pause = true, playing = true}", {"Start", "Pause(1)"}},
        {"{pause = false}", {"Pause(0)"}},
        {"{clear = false}", {}},
    };
    for (const Row& row : rows) {
        calls.clear();
        Run(std::string("qv.obj.Set('ps', ") + row.properties + ")");
        EXPECT_EQ(calls, row.expected) << row.properties;
    }
    Run("qv.obj.Set('ps', {playing = true, pause = true})");
    EXPECT_TRUE(Truth("qv.obj.Get('ps').playing"));
    EXPECT_TRUE(Truth("qv.obj.Get('ps').pause"));
    Run("qv.obj.Set('ps', {playing = false, pause = false})");
    EXPECT_FALSE(Truth("qv.obj.Get('ps').playing"));
    EXPECT_FALSE(Truth("qv.obj.Get('ps').pause"));

    calls.clear();
    LogCapture log;
    // A table for playing logs a conversion error and reaches the engine with nothing.
    Run("qv.obj.Set('ps', {playing = {1}})");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'playing' (Data_Array) to Data_Bool"))
        << (log.Lines().empty() ? "" : log.Lines()[0]);
}

TEST_F(ParticleSystemTest, ScriptFunctionsAndTheirAliases) {
    ASSERT_NE(CreateSpied(), nullptr);
    struct Row {
        const char* code;
        std::vector<std::string> expected;
    };
    // Pause pauses only on 1, and 2 or no argument resumes. Stop clears only on 1. Restart is
    // Stop(clear) then Start. The global PartSys names behave the same, and an unknown or missing
    // object name calls nothing.
    const Row rows[] = {
        {"qv.obj.ps.Start('ps')", {"Start"}},
        {"qv.obj.ps.Pause('ps', 2)", {"Pause(0)"}},
        {"qv.obj.ps.Pause('ps', 1)", {"Pause(1)"}},
        {"qv.obj.ps.Pause('ps')", {"Pause(0)"}},
        {"qv.obj.ps.Stop('ps', 1)", {"Stop(clear)"}},
        {"qv.obj.ps.Stop('ps', 2)", {"Stop(keep)"}},
        {"qv.obj.ps.Stop('ps')", {"Stop(keep)"}},
        {"qv.obj.ps.Restart('ps')", {"Stop(clear)", "Start"}},
        {"PartSysStart('ps') PartSysPause('ps', 1) PartSysStop('ps', 1) PartSysRestart('ps')",
         {"Start", "Pause(1)", "Stop(clear)", "Stop(clear)", "Start"}},
        {"qv.obj.ps.Start('nobody') qv.obj.ps.Start() qv.obj.ps.Stop(nil, 1)", {}},
    };
    for (const Row& row : rows) {
        calls.clear();
        Run(row.code);
        EXPECT_EQ(calls, row.expected) << row.code;
    }
    // Restart on a stopped system starts it again.
    Run("qv.obj.ps.Stop('ps', 1)");
    EXPECT_FALSE(Truth("qv.obj.Get('ps').playing"));
    Run("qv.obj.ps.Restart('ps')");
    EXPECT_TRUE(Truth("qv.obj.Get('ps').playing"));
}

TEST_F(ParticleSystemTest, TheKindCheckIgnoresOtherObjects) {
    Run("qv.obj.Create('plain', 'obj') qv.obj.Create('sprite', 'spr')");
    ASSERT_NE(CreateSpied(), nullptr);
    // Functions aimed at objects that are not particle systems, as the target or as the first
    // argument, reach no engine.
    Run("qv.obj.ps.Start('plain') qv.obj.ps.Restart('sprite') qv.obj.ps.SetMaskObj('plain', 'ps')");
    EXPECT_TRUE(calls.empty());
}

TEST_F(ParticleSystemTest, SetMaskObjTakesTheSecondObjectAndAModeFlag) {
    qV_ParticleSystem* system = CreateSpied();
    ASSERT_NE(system, nullptr);
    Run("qv.obj.Create('shape', 'spr') qv.obj.Create('other', 'obj')");
    qV_PartSysImpl& engine = *system->GetImpl();
    EXPECT_EQ(engine.MaskObject(), nullptr);
    // Before any SetMaskObj, there is no mask and the mode is 1.
    EXPECT_EQ(engine.MaskMode(), 1);

    Run("qv.obj.ps.SetMaskObj('ps', 'shape', false)");
    EXPECT_EQ(engine.MaskObject(), FindObject("shape"));
    EXPECT_EQ(engine.MaskMode(), 0);
    Run("qv.obj.ps.SetMaskObj('ps', 'other')");
    EXPECT_EQ(engine.MaskObject(), FindObject("other"));
    EXPECT_EQ(engine.MaskMode(), 1) << "mode 1 without argument 3";
    Run("qv.obj.ps.SetMaskObj('ps', 'nobody', false)");
    EXPECT_EQ(engine.MaskObject(), FindObject("other")) << "a missing mask object changes nothing";
    EXPECT_EQ(engine.MaskMode(), 1);

    // A mask object a script deletes is never reached afterwards.
    Run("qv.obj.Delete('other')");
    // Deleting the mask object through a script leaves the engine with a null mask.
    EXPECT_EQ(engine.MaskObject(), nullptr);
}

TEST_F(ParticleSystemTest, GraphicsAndLocationOffsetReachTheEngine) {
    qV_ParticleSystem* system = CreateSpied();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->graphicsLoaded) << "attached under the visible root";
    calls.clear();
    // Repeated unloads and loads reach the engine once each, only when the loaded state changes.
    system->UnloadGraphics();
    system->UnloadGraphics();
    system->LoadGraphics();
    system->LoadGraphics();
    EXPECT_EQ(calls, (std::vector<std::string>{"Deactivate", "Activate"})) << "only on a change";

    Run("qv.obj.Set('ps', {pos_x = 30, pos_y = 40})");
    NullRender render;
    qV_DrawParams root;
    qV_Engine().scene->GetRoot()->Draw(render, root);
    // The object's x position shows up as the translation in row 3 of the matrix stored at its
    // last draw.
    EXPECT_EQ(system->LastDrawParams().matrix.m[3][0], 30.0f);
    Run("qv.obj.Set('ps', {pos_x = 35, pos_y = 20})");
    calls.clear();
    qV_Engine().mediator->Send(&qV_Msg::Command_LocationOffset, nullptr);
    // The engine receives the move from the position at the last draw, (30, 40), to the current
    // (35, 20), which is (5, -20).
    EXPECT_EQ(calls, (std::vector<std::string>{"Offset(5,-20)"}));
}

} // namespace
