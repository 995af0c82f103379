/*
 * Tests qv.mod.Load and qv.mod.LoadInstance against real files on disk. Each fixture creates a
 * temporary game folder with assets/mods, mounts it with a qV_FileManager and installs that as the
 * engine's file manager. Write places a module's .xml and .lua under a shared path stem, and
 * scripts load the stem without an extension. The checks cover how the module name is chosen (the
 * "-- name=" line, the XML name, the path, dummymodule), where module objects end up, state kept
 * per instance, and error reports that name the .lua file and its own line numbers.
 */
#include "scene/SceneScriptSupport.h"
#include "support/LogCapture.h"

#include "engine/fs/qV_FileManager.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Module files in a temporary game folder mounted by a real file manager.
class ModuleLoad : public SceneScriptTest {
  protected:
    ModuleLoad() {
        // Adding the process id to the folder name keeps test processes running side by side from
        // sharing a folder.
        root = std::filesystem::temp_directory_path() / ("qv_modules_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "assets" / "mods");
        files.Mount(root.string());
        qV_Engine().fileManager = &files;
    }
    ~ModuleLoad() override {
        // The engine pointer is cleared before the folder is removed, so nothing can use the
        // mounted files after they are gone.
        qV_Engine().fileManager = nullptr;
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode writes line feeds exactly as given, which the line-number checks rely on.
        std::ofstream(root / "assets" / "mods" / name, std::ios::binary) << text;
    }

    std::filesystem::path root;
    qV_FileManager files;
};

TEST_F(ModuleLoad, NameLineWinsOverTheXmlNameAndObjectsGoToStorage) {
    Write(
        "a.xml",
        R"lua(<module name="A"><objs><obj _name="holder"><spr _name="m_s" pos_x="4"/><obj _name="m_o"/></obj></objs></module>)lua");
    // The name line says B, so the global is B and not the XML's A. Public fields show on B,
    // private ones do not, and a __B_init function is defined.
    Write("a.lua", "-- name=B\npublic.answer = 42\nprivate.hidden = 1\n");
    Run(R"lua(qv.mod.Load("assets/mods/a"))lua");
    EXPECT_FLOAT_EQ(Number("B.answer"), 42.0f);
    EXPECT_TRUE(Truth("A == nil and B.hidden == nil and type(__B_init) == 'function'"));
    ASSERT_NE(FindObject("m_s"), nullptr);
    EXPECT_EQ(FindObject("m_s")->GetParent(), scene->GetStorage());
    EXPECT_EQ(FindObject("m_o")->GetParent(), scene->GetStorage());
    // m_s and m_o are moved into storage, and the container that held them is gone.
    EXPECT_EQ(FindObject("holder"), nullptr); // the container goes away
}

TEST_F(ModuleLoad, MissingOrBrokenXmlFallsBackToDummymodule) {
    Write("noxml.lua", "public.v = 1\n");
    Run(R"lua(qv.mod.Load("assets/mods/noxml"))lua");
    EXPECT_FLOAT_EQ(Number("dummymodule.v"), 1.0f);

    // The XML is unclosed, so parsing fails and is logged. The expected dummymodule table then has
    // neither this file's field nor the v set by the earlier noxml load.
    Write("broken.xml", "<module><objs>");
    Write("broken.lua", "public.never = 1\n");
    LogCapture log;
    Run(R"lua(qv.mod.Load("assets/mods/broken"))lua");
    EXPECT_TRUE(log.Contains("[qV][Module] Error while parsing assets/mods/broken file"));
    EXPECT_TRUE(Truth("type(dummymodule) == 'table' and dummymodule.never == nil "
                      "and dummymodule.v == nil"));
}

TEST_F(ModuleLoad, PathNamesThatAreNoIdentifiersFailToCompileOnlyForGlobalLoads) {
    Write("pathy.xml", "<module/>");
    Write("pathy.lua", "public.ok = true\n");
    LogCapture log;
    // pathy.xml has no name attribute, so the module name falls back to its path. A path is not a
    // Lua identifier, so the global load fails to compile, while the instance, which is not bound
    // to a global name, loads.
    Run(R"lua(qv.mod.Load("assets/mods/pathy"); inst = qv.mod.LoadInstance("assets/mods/pathy"))lua");
    EXPECT_TRUE(log.Contains("Error: module assets/mods/pathy try to compile - lua error:"));
    EXPECT_TRUE(Truth("inst.ok == true"));
}

TEST_F(ModuleLoad, RuntimeErrorsAtTheTopLevelKeepThePreviousGlobalAndNameFileAndLine) {
    Write("good.lua", "-- name=Keep\npublic.version = 1\n");
    Write("bad.lua", "-- name=Keep\npublic.version = 2\nerror('boom')\n");
    Run(R"lua(qv.mod.Load("assets/mods/good"))lua");
    LogCapture log;
    Run(R"lua(qv.mod.Load("assets/mods/bad"); bad = qv.mod.LoadInstance("assets/mods/bad"))lua");
    EXPECT_FLOAT_EQ(Number("Keep.version"), 1.0f);
    EXPECT_TRUE(Truth("bad == nil"));
    // Besides the file manager's notes about the missing XML files, one line
    // for each load, naming the file and the line that failed.
    int failures = 0;
    for (const std::string& line : log.Lines()) {
        // rfind starting at position 0 is a starts-with test, so only the file manager's
        // missing-file notes are skipped.
        if (line.rfind("Error: file not found", 0) == 0) continue;
        ++failures;
        EXPECT_NE(line.find("assets/mods/bad.lua:3:"), std::string::npos) << line;
        EXPECT_NE(line.find("boom"), std::string::npos) << line;
    }
    // One failure for Load and one for LoadInstance.
    EXPECT_EQ(failures, 2);
}

TEST_F(ModuleLoad, InstancesHaveTheirOwnStateAndPrefixedObjects) {
    Write("counter.xml",
          R"lua(<module><objs><obj><obj _name="btn"/><obj name="plain"/></obj></objs></module>)lua");
    Write("counter.lua", "local n = 0\nfunction public.Inc() n = n + 1; "
                         "private.n = n; return n end\n"
                         "function public.Get() return private.n end\n");
    // The prefix P1_ goes in front of each _name. The second argument decides whether the objects
    // are kept: P3_, loaded with false, leaves no P3_btn behind.
    Run(R"lua(a = qv.mod.LoadInstance("assets/mods/counter", true, "P1_"))lua");
    // "name" alone renames the object without the prefix.
    ASSERT_NE(FindObject("plain"), nullptr);
    EXPECT_EQ(FindObject("plain")->GetParent(), scene->GetStorage());
    Run(R"lua(
        b = qv.mod.LoadInstance("assets/mods/counter", true, "P2_")
        c = qv.mod.LoadInstance("assets/mods/counter", false, "P3_")
        a.Inc(); a.Inc(); b.Inc()
    )lua");
    // n is a local at file level, yet a counts 2 while b counts 1, so each instance runs its own
    // copy of the chunk.
    EXPECT_FLOAT_EQ(Number("a.Get()"), 2.0f);
    EXPECT_FLOAT_EQ(Number("b.Get()"), 1.0f);
    EXPECT_TRUE(Truth("a ~= b and c ~= nil"));
    EXPECT_NE(FindObject("P1_btn"), nullptr);
    EXPECT_NE(FindObject("P2_btn"), nullptr);
    // Not moved: destroyed with the load, and the last "plain" took the name with it.
    EXPECT_EQ(FindObject("P3_btn"), nullptr);
    EXPECT_EQ(FindObject("plain"), nullptr);
}

TEST_F(ModuleLoad, ErrorLineNumbersAreTheFilesOwn) {
    // Line 3 of each file raises; the report and the log must say 3.
    Write("lines.lua", "-- name=Lines\npublic.f = function()\n  error('on three')\nend\n");
    Write("compile.lua", "local a = 1\nlocal b = 2\nlocal = 3\n");
    LogCapture log;
    Run(R"lua(qv.mod.Load("assets/mods/lines"))lua");
    // A runtime error inside a module function reaches the caller as a false return from
    // RunString.
    EXPECT_FALSE(hub->RunString("Lines.f()"));
    EXPECT_TRUE(log.Contains(":3: on three")) << testing::PrintToString(log.Lines());
    Run(R"lua(qv.mod.Load("assets/mods/compile"))lua");
    // Named by the file, as an editor finds it.
    EXPECT_TRUE(log.Contains("Error: module dummymodule try to compile - lua error: "
                             "assets/mods/compile.lua:3:"))
        << testing::PrintToString(log.Lines());
}

} // namespace
