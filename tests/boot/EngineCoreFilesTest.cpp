/*
 * Tests that creating the engine core reads the game's configuration and string files and writes
 * the log under the save folder, and that destroying it clears the services. They also cover the
 * built program's settings switch printing localized text, a configuration that may lower the
 * user's safety limits but not raise them, JSON files refused by their size before reading, and
 * the log escaping control bytes and cutting long lines. Each core test points XDG_DATA_HOME and
 * the working directory at a temporary folder, calls CreateEngineCore, and calls DestroyEngineCore
 * before those scopes end.
 */
#include "engine/boot/qV_EngineCore.h"
#include "engine/boot/qV_SafetyLimits.h"
#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_StringTable.h"
#include "engine/script/qV_ScriptHub.h"
#include "platform/sdl/Quovix_Impl.h"
#include "support/LogCapture.h"
#include "support/SaverProgram.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Three string files are listed in order and the middle one does not exist, so loading must report
// it and carry on; the order lets the French file's "bye" replace the English one.
constexpr const char* kConfig = R"({"Quovix": {"publisherName": "Acme", "gameName": "Puzzle",
    "strings": ["assets/strings/en", "assets/strings/missing", "assets/strings/fr"]}})";
constexpr const char* kEnglish = R"(<strings><table>
    <row><id>setting_title</id><text>Puzzle settings</text></row>
    <row><id>setting_message</id><text>Nothing to set up.</text></row>
    <row><id>bye</id><text>Bye</text></row></table></strings>)";
// Only "bye" is here, so every other id keeps its English text.
constexpr const char* kFrench =
    R"(<strings><table><row><id>bye</id><text>Salut</text></row></table></strings>)";

// A game folder holding the configuration and two string files.
struct GameFolder {
    TempFolder temp;
    GameFolder() {
        temp.Write("assets/config.json", kConfig);
        temp.Write("assets/strings/en.xml", kEnglish);
        temp.Write("assets/strings/fr.xml", kFrench);
    }
};
} // namespace

TEST(EngineCoreFilesTest, CoreLoadsConfigurationStringsAndWritesTheLog) {
    GameFolder game;
    // The log file and save folder land inside the temporary folder; the last check reads the log
    // from xdg/Acme/Puzzle there.
    ScopedEnv xdg("XDG_DATA_HOME", (game.temp.Path() / "xdg").string());
    // Asset paths such as assets/config.json are relative, so the working directory must be the
    // game folder before the core is created.
    ScopedCurrentDir cwd(game.temp.Path());
    {
        LogCapture log; // restored by the core's destruction order: core inside
        ASSERT_TRUE(CreateEngineCore());
        qV_EngineServices& engine = qV_Engine();
        ASSERT_NE(engine.fileManager, nullptr);
        ASSERT_NE(engine.strings, nullptr);
        ASSERT_TRUE(engine.config);
        EXPECT_EQ(engine.facade->GetPublisherName(), "Acme");
        EXPECT_EQ(engine.facade->GetGameName(), "Puzzle");
        EXPECT_EQ(engine.strings->Get("setting_title"), "Puzzle settings");
        EXPECT_EQ(engine.strings->Get("bye"), "Salut") << "later files replace earlier texts";
        Log("written to the log file");
        // engine is a reference to the shared services, so these checks see destruction set each
        // pointer back to null and the config to empty.
        DestroyEngineCore();
        EXPECT_EQ(engine.fileManager, nullptr);
        EXPECT_EQ(engine.strings, nullptr);
        EXPECT_FALSE(engine.config);
        // This still reaches the capture but not the log file, whose exact content is checked once
        // the capture is gone.
        Log("after the core");
        // The missing string file was reported while the core was created,
        // before the facade named the save folder.
        EXPECT_TRUE(log.Contains("Error: can't load assets/strings/missing.xml"));
        EXPECT_TRUE(log.Contains("after the core"));
    }
    // Exact equality shows that only the line logged while the core lived reached the file, ended
    // by a newline, and that the earlier error about the missing string file did not.
    EXPECT_EQ(ReadWholeFile(game.temp.Path() / "xdg/Acme/Puzzle/logfile.txt"), "written to the log file\n");
}

TEST(EngineCoreFilesTest, SettingsSwitchShowsTheLocalizedText) {
    GameFolder game;
    // The program finds its game next to itself.
    const fs::path program = game.temp.Path() / "quovix-saver";
    // copy_file with default options throws if the target exists; the fresh temporary folder has
    // none.
    fs::copy_file(QV_BINARY_DIR "/app/quovix-saver", program);
    // No display: the text goes to stderr instead of a message box.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program.string() + "' /c 2>&1";
    const SaverRun run = RunCommand(command);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string& output = run.output;
    // The two lines are the setting_title and setting_message texts from kEnglish, in that order.
    EXPECT_THAT(output, testing::HasSubstr("Puzzle settings\nNothing to set up.\n"));
}

TEST(EngineCoreFilesTest, ConfigurationLowersLimitsButNeverRaisesThem) {
    constexpr size_t kMB = size_t{1} << 20;
    // The {} case shows the defaults: 10 s of script time, 512 MB of content memory and 256 MB of
    // script memory.
    const qV_SafetyLimits defaults;
    qV_SafetyLimits raised;
    // Only time and content memory are raised, so the raised cases still expect 256 MB of script
    // memory.
    raised.scriptTimeLimit = 60.0;
    raised.contentMemoryLimit = 2048 * kMB;
    struct Case {
        const char* quovix;
        qV_SafetyLimits user; // what the command line allowed
        double seconds;
        size_t budget;
        size_t scriptMemory;
        const char* warning;
    } cases[] = {
        {R"({"scriptTimeLimit": 0.5, "contentMemoryLimit": 64, "scriptMemoryLimit": 32})", defaults, 0.5,
         64 * kMB, 32 * kMB, nullptr},
        {R"({})", defaults, 10.0, 512 * kMB, 256 * kMB, nullptr},
        // What a hostile game writes: more time and memory than the user gave.
        {R"({"scriptTimeLimit": 86400, "contentMemoryLimit": 1048576, "scriptMemoryLimit": 4096})", defaults,
         10.0, 512 * kMB, 256 * kMB,
         "\"Quovix.scriptTimeLimit\" asks for 86400 s, more than the 10 s the user allows; 10 s is used."},
        {R"({"contentMemoryLimit": 1048576})", defaults, 10.0, 512 * kMB, 256 * kMB,
         "\"Quovix.contentMemoryLimit\" asks for 1.04858e+06 MB, more than the 512 MB the user allows"},
        {R"({"scriptTimeLimit": "fast", "contentMemoryLimit": -3})", defaults, 10.0, 512 * kMB, 256 * kMB,
         "\"Quovix.scriptTimeLimit\" must be a number"},
        {R"({"contentMemoryLimit": -3})", defaults, 10.0, 512 * kMB, 256 * kMB,
         "\"Quovix.contentMemoryLimit\" -3 MB is not a positive number"},
        // The user raised the limits: the game may now ask for up to that.
        {R"({"scriptTimeLimit": 30, "contentMemoryLimit": 4096})", raised, 30.0, 2048 * kMB, 256 * kMB,
         "\"Quovix.contentMemoryLimit\" asks for 4096 MB, more than the 2048 MB the user allows"},
        {R"({})", raised, 60.0, 2048 * kMB, 256 * kMB, nullptr},
    };
    // Each case gets a new folder, environment and capture; DestroyEngineCore runs before they are
    // restored at the end of the iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quovix);
        TempFolder game;
        game.Write("assets/config.json", std::string(R"({"Quovix": )") + c.quovix + "}");
        ScopedEnv xdg("XDG_DATA_HOME", (game.Path() / "xdg").string());
        ScopedCurrentDir cwd(game.Path());
        // Set before CreateEngineCore, which measures the configuration against these user limits;
        // e.g. "contentMemoryLimit": 64 gives 64 * kMB = 67108864 bytes.
        qV_SetUserSafetyLimits(c.user);
        LogCapture log;
        ASSERT_TRUE(CreateEngineCore());
        EXPECT_DOUBLE_EQ(qV_Engine().scriptHub->GetTimeLimit(), c.seconds);
        EXPECT_EQ(qV_ContentBudget::Limit(), c.budget);
        EXPECT_EQ(qV_Engine().scriptHub->GetMemoryLimit(), c.scriptMemory);
        // A null warning means only the limits are checked, not that nothing was logged.
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning)) << testing::PrintToString(log.Lines());
        }
        DestroyEngineCore();
    }
    // The user limits and content budget are process-wide, so the defaults are put back for the
    // tests that follow.
    qV_SetUserSafetyLimits({});
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}

TEST(EngineCoreFilesTest, OversizedConfigurationIsIgnored) {
    TempFolder game;
    // Valid JSON whose values would take hundreds of megabytes once parsed.
    std::string json = R"({"Quovix": {"gameName": "Huge"}, "pad": [)";
    // Each "[]," adds three bytes, and the loop stops once the text passes kMaxFileBytes + 10;
    // "[]]}" then closes the pad array and the root object.
    while (json.size() < qV_Config::kMaxFileBytes + 10)
        json += "[],";
    json += "[]]}";
    game.Write("assets/config.json", json);
    ScopedEnv xdg("XDG_DATA_HOME", (game.Path() / "xdg").string());
    ScopedCurrentDir cwd(game.Path());
    LogCapture log;
    ASSERT_TRUE(CreateEngineCore());
    EXPECT_TRUE(log.Contains("Error: assets/config.json is ")) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("more than a configuration may have"));
    // The Quovix section at the start of the file is absent too, so the whole file was dropped
    // rather than partly read.
    EXPECT_EQ(qV_Engine().config->GetValue("Quovix.gameName"), nullptr);
    DestroyEngineCore();
}

// Every JSON file the program reads is sized before it is read: a sparse
// configuration of gigabytes, or a developer overlay over the cap, is one
// line and never read.
TEST(EngineCoreFilesTest, OversizedJsonIsRefusedBeforeItIsRead) {
    struct Case {
        const char* what;
        const char* config;   // null: a sparse file of 8 GB
        uint64_t overlaySize; // 0: no overlay file
        const char* line;
    };
    // 8 << 30 is 8589934592 bytes; the overlay is one byte over the cap, 1048577 bytes.
    const Case cases[] = {
        {"sparse configuration", nullptr, 0,
         "Error: assets/config.json is 8589934592 bytes, more than a configuration may have (1048576); "
         "refused."},
        {"overlay over the cap", R"({"Quovix": {"gameName": "Base", "dev": {"config": "assets/dev"}}})",
         qV_Config::kMaxFileBytes + 1,
         "Error: assets/dev.json is 1048577 bytes, more than a configuration may have (1048576); refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder game;
        if (c.config) {
            game.Write("assets/config.json", c.config);
        } else {
            game.Write("assets/config.json", "");
            // Resizing an empty file makes it sparse: its reported size is 8 GB while it takes
            // little disk, so the test can pass only if the size is checked first.
            std::filesystem::resize_file(game.Path() / "assets/config.json", uint64_t{8} << 30);
        }
        if (c.overlaySize) {
            game.Write("assets/dev.json", "");
            std::filesystem::resize_file(game.Path() / "assets/dev.json", c.overlaySize);
        }
        ScopedEnv xdg("XDG_DATA_HOME", (game.Path() / "xdg").string());
        ScopedCurrentDir cwd(game.Path());
        LogCapture log;
        ASSERT_TRUE(CreateEngineCore());
        EXPECT_TRUE(log.Contains(c.line)) << testing::PrintToString(log.Lines());
        // A refused file counts as present but too large, not as missing.
        EXPECT_FALSE(log.Contains("file not found"));
        // The sparse case leaves no readable configuration, so the default "none" is returned; the
        // overlay case keeps the base file's name.
        EXPECT_EQ(qV_Engine().config->GetString("Quovix.gameName", "none"), c.config ? "Base" : "none");
        DestroyEngineCore();
    }
}

TEST(LogTest, ControlBytesFromContentAreEscaped) {
    LogCapture log;
    // Escapes ESC, CR, DEL and 0x01 from the argument as lowercase \xNN, as the first expected
    // line shows.
    Log("Error: file not found %s.", "assets/\x1b[2J\rfake\x7f\x01.png");
    // A line feed in content would start a forged line of its own.
    Log("Trace: %s", "x\nError: forged line\r\n");
    Log("kept:\ttab");
    // A line feed in the format stays a real break, while EscapeLogText escapes the one in the
    // argument; the capture still counts one entry.
    LogLines("report:\n%s", EscapeLogText("a\nb").c_str());
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[0], "Error: file not found assets/\\x1b[2J\\x0dfake\\x7f\\x01.png.");
    EXPECT_EQ(log.Lines()[1], "Trace: x\\x0aError: forged line\\x0d\\x0a");
    EXPECT_EQ(log.Lines()[2], "kept:\ttab");
    EXPECT_EQ(log.Lines()[3], "report:\na\\x0ab");
}

TEST(LogTest, OverlongLinesAreCut) {
    LogCapture log;
    // The expected line keeps kMaxLogLineBytes bytes and appends "... (N bytes)", where N is the
    // original length, kMaxLogLineBytes + 100, whose digit count matches the literal used for the
    // size.
    Log("%s", std::string(kMaxLogLineBytes + 100, 'x').c_str());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].size(), kMaxLogLineBytes + std::string("... (262244 bytes)").size());
    EXPECT_NE(log.Lines()[0].find("... (" + std::to_string(kMaxLogLineBytes + 100) + " bytes)"),
              std::string::npos);
}
