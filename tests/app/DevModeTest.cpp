// "--dev": the mistakes authors make every day, each run headless in
// developer mode, must come out as one warning or error naming the file and
// the line (and, where the engine knows one, the name that was meant).

#include "app/qG_CommandLine.h"
#include "app/qG_DevMode.h"
#include "support/PngRead.h"
#include "support/SaverProgram.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The strings entry names the string file without its extension. The "config without strings" case
// replaces this whole file to trigger its warning.
const char* const kConfig = R"({
    "Quovix": {
        "publisherName": "Tests",
        "strings": ["assets/strings/strings"]
    }
}
)";

// The only string id is "greeting", which the misspelled-id cases are expected to suggest back.
const char* const kStrings = R"(<strings><table>
<row><id>greeting</id><text>Hello</text></row>
</table></strings>
)";

// Line 5 holds the objects the cases add.
std::string ModuleXml(const std::string& objects) {
    // The module's lines are: 1 <module>, 2 <objs>, 3 scr_module, 4 scr_root, 5 the added objects.
    // So an expected "mod_scr.xml:5:" points at the first added line. The sprite scr_a and the
    // parent scr_root are the names that several cases misspell.
    return "<module name=\"scr\">\n<objs>\n<obj name=\"scr_module\">\n<obj name=\"scr_root\">\n" + objects +
           "\n<spr name=\"scr_a\"/>\n</obj>\n</obj>\n</objs>\n</module>\n";
}

// Line 3 holds the code the cases add.
std::string ModuleLua(const std::string& code) {
    return "-- name=scr\nfunction public.Start()\n" + code + "\nend\nfunction public.OnTick() end\n";
}

// A game with strings, the module's objects and its Start code.
void WriteGame(const SaverSandbox& sandbox, const std::string& xmlObjects, const std::string& luaCode) {
    // The cases' extra files are written after these four, so an entry for assets/config.json
    // overwrites this one.
    sandbox.Game().Write("assets/config.json", kConfig);
    sandbox.Game().Write("assets/strings/strings.xml", kStrings);
    sandbox.Game().Write("assets/scr/mod_scr.xml", ModuleXml(xmlObjects));
    sandbox.Game().Write("assets/scr/mod_scr.lua", ModuleLua(luaCode));
}

// A single case: what goes into the game, and a piece of text that must appear in both the run's
// output and the developer log.
struct Mistake {
    const char* what;
    std::string xmlObjects;                                 // at line 5 of assets/scr/mod_scr.xml
    std::string luaCode;                                    // at line 3 of assets/scr/mod_scr.lua
    std::vector<std::pair<std::string, std::string>> files; // more files (config.json replaced when given)
    std::string expected;                                   // a line of the log holds this
    // These arguments are appended to the command line; only the endless loop case sets them, to
    // shorten the script time limit.
    std::string extraArguments = "";
};

std::vector<Mistake> Mistakes() {
    // These prefixes tie each expected message to the line where ModuleXml and ModuleLua place the
    // case's text. Messages without a position, such as the error from qv.obj.Create, are matched
    // without them.
    const std::string xml = "assets/scr/mod_scr.xml:5: ";
    const std::string lua = "assets/scr/mod_scr.lua:3: ";
    // The PNG payloads are sized per row as one filter byte plus the pixels. For 2-pixel rows that
    // is 1 + 2×3 = 7 bytes for 8-bit RGB and 1 + 2×8 = 17 for 16-bit RGBA, with 2 rows each.
    // Several expected strings are only fragments of the message, so the match is a substring
    // search.
    return {
        {"property name in XML",
         "<spr name=\"scr_p\" posx=\"3\"/>",
         "",
         {},
         "Warning: " + xml + "'scr_p' (kind 'spr') has no property 'posx'; did you mean 'pos_x'?"},
        {"property name in a script",
         "",
         "qv.obj.Set(\"scr_a\", {alpha = 0.5})",
         {},
         "Warning: " + lua + "'scr_a' (kind 'spr') has no property 'alpha'; did you mean 'alp'?"},
        {"property of a text",
         "<text name=\"scr_t\" fontsise=\"30\"/>",
         "",
         {},
         "Warning: " + xml + "'scr_t' (kind 'text') has no property 'fontsise'; did you mean 'fontsize'?"},
        {"letter case of a property",
         "",
         "qv.obj.Set(\"scr_a\", {pos_X = 1})",
         {},
         "has no property 'pos_X'; did you mean 'pos_x'?"},
        {"animated property",
         "",
         "qv.obj.Animate(\"scr_a\", \"pos_yx\", 0, 0, \"\", {0, 0, 1, 1})",
         {},
         "Warning: " + lua +
             "qv.obj.Animate on 'scr_a': 'pos_yx' is neither an animation kind nor a property"},
        {"object kind in a script",
         "",
         "qv.obj.Create(\"scr_n\", \"sprite\")",
         {},
         "Error: qv.obj.Create: 'sprite' is no object kind (did you mean 'spr'?)"},
        {"object kind in XML",
         "<sprite name=\"scr_s\"/>",
         "",
         {},
         "Warning: " + xml + "<sprite> is no object kind"},
        {"object name",
         "",
         "qv.obj.Set(\"scr_aa\", {pos_x = 1})",
         {},
         "Warning: " + lua + "there is no object named 'scr_aa' (did you mean 'scr_a'?)."},
        {"parent name",
         "",
         "qv.obj.Attach(\"scr_a\", \"scr_rot\")",
         {},
         "Warning: " + lua + "there is no parent object named 'scr_rot' (did you mean 'scr_root'?)."},
        {"string id of a text",
         "<text name=\"scr_t\" text=\"greetng\"/>",
         "",
         {},
         "Warning: " + xml +
             "text 'scr_t' shows the string id 'greetng', which no string file has (did you "
             "mean 'greeting'?)"},
        {"string id in a script",
         "",
         "qv.strings.Get(\"greting\")",
         {},
         "Warning: " + lua +
             "qv.strings.Get gives the string id 'greting', which no string file has (did you "
             "mean 'greeting'?)"},
        {"config without strings",
         "",
         "",
         {{"assets/config.json", "{\"Quovix\": {\"publisherName\": \"T\"}}"}},
         "Warning: assets/config.json has no \"Quovix\": {\"strings\": [...]}"},
        {"end trigger without a call",
         "<timer name=\"scr_tm\" endtrig=\"scr.OnTick\"/>",
         "",
         {},
         "Warning: " + xml + "the callback text \"scr.OnTick\" does not compile"},
        {"end trigger cut short",
         "",
         "qv.obj.Create(\"scr_tm\", \"timer\") qv.obj.Set(\"scr_tm\", {endtrig = \"scr.OnTick(\"})",
         {},
         "Warning: " + lua + "the callback text \"scr.OnTick(\" does not compile"},
        {"particles without scale curves",
         "<partsys name=\"scr_ps\" res=\"assets/fx/sparks\"/>",
         "",
         {{"assets/fx/sparks.xml", "<ps type=\"rnd\" ver=\"1.3\">\n<emit playing=\"1\" lifetime=\"1\">\n"
                                   "<particles></particles></emit></ps>"}},
         "Warning: assets/fx/sparks.xml:2: the emitter has no <particles><scale_x> curve"},
        {"particles without a version",
         "<partsys name=\"scr_ps\" res=\"assets/fx/old\"/>",
         "",
         {{"assets/fx/old.xml", "<ps type=\"rnd\"></ps>"}},
         "Warning: assets/fx/old.xml:1: <ps> has no ver attribute"},
        {"comma in the configuration",
         "",
         "",
         {{"assets/config.json", "{\n  \"Quovix\": {\n    \"publisherName\": \"T\",\n  }\n}\n"}},
         "Missing '}' or object member name in assets/config.json at line 4, column 3."},
        {"unclosed tag in the module",
         "<obj name=\"scr_open\">",
         "",
         {},
         "[qV][Module] Error while parsing assets/scr/mod_scr file: assets/scr/mod_scr.xml:"},
        {"RGB picture",
         "<spr name=\"scr_bg\" res=\"assets/gfx/bg\"/>",
         "",
         {{"assets/gfx/bg.png",
           AsText(TestImages::Png(2, 2, 2 /* RGB */, 8, std::vector<uint8_t>(2 * 7, 200)))}},
         "File assets/gfx/bg.png is 8-bit RGB; save it as 8-bit RGBA PNG."},
        {"16-bit picture",
         "<spr name=\"scr_bg\" res=\"assets/gfx/bg\"/>",
         "",
         {{"assets/gfx/bg.png",
           AsText(TestImages::Png(2, 2, 6 /* RGBA */, 16, std::vector<uint8_t>(2 * 17, 200)))}},
         "File assets/gfx/bg.png is 16-bit RGBA; save it as 8-bit RGBA PNG."},
        {"resource named with its extension",
         "<spr name=\"scr_bg\" res=\"assets/gfx/bg.png\"/>",
         "",
         {},
         "(tried assets/gfx/bg.png.png, assets/gfx/bg.png.jpg); name resources without their extension, e.g. "
         "\"assets/gfx/bg\""},
        {"script error",
         "",
         "local x = nil\nx.y = 1",
         {},
         "Error: script error: assets/scr/mod_scr.lua:4: attempt to index a nil value (local 'x'); "
         "traceback: "
         "assets/scr/mod_scr.lua:4 in 'Start'"},
        {"endless loop",
         "",
         "local n = 0\nwhile true do n = n + 1 end",
         {},
         "was stopped. It was running at assets/scr/mod_scr.lua:4.",
         "--script-time-limit 0.3"},
    };
}

TEST(DevModeTest, EveryMistakeIsNamedWithItsFileAndLine) {
    // Each case gets a fresh sandbox, so no file from an earlier case can change the result.
    for (const Mistake& mistake : Mistakes()) {
        SCOPED_TRACE(mistake.what);
        const SaverSandbox sandbox;
        WriteGame(sandbox, mistake.xmlObjects, mistake.luaCode);
        for (const auto& [name, content] : mistake.files)
            sandbox.Game().Write(name, content);
        // The run is headless with three frames, and its log goes to stderr, which run.output
        // captures for the search below.
        const SaverRun run = sandbox.Run("--dev '" + sandbox.GamePath() +
                                         "' --headless --frames 3 --log-stderr " + mistake.extraArguments);
        EXPECT_NE(run.output.find(mistake.expected), std::string::npos) << run.output;
        // The same line reaches the game folder's developer log.
        const std::string log = ReadWholeFile(sandbox.Game().Path() / qG_DevMode::kLogName);
        EXPECT_NE(log.find(mistake.expected), std::string::npos) << log;
    }
}

// Outside developer mode the checks stay silent (the saver's log is nobody's).
TEST(DevModeTest, TheSaverDoesNotWarn) {
    const SaverSandbox sandbox;
    // This is the same misspelled posx as the first case, but the run has no --dev flag.
    WriteGame(sandbox, "<spr name=\"scr_p\" posx=\"3\"/>", "");
    const SaverRun run = sandbox.Run("'" + sandbox.GamePath() + "' --headless --frames 3 --log-stderr");
    // The run must still exit with 0, print no property warning and leave no developer log behind.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("has no property"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(sandbox.Game().Path() / qG_DevMode::kLogName));
}

// The overlay draws the latest problems over the top of the scene: light
// text on a dark band where the scene alone is black.
TEST(DevModeTest, ProblemsShowOverTheScene) {
    const SaverSandbox sandbox;
    WriteGame(sandbox, "", "");
    // Renders three frames at 640x480 with the given extra arguments and saves a screenshot. It
    // then counts pixels in the top 40 rows, or fewer if the picture is shorter, whose red byte
    // exceeds 128. The index (y × width + x) × 4 is that pixel's red byte, e.g. 2564 for x=1, y=1.
    auto litPixels = [&](const std::string& arguments) {
        const std::string shot = (sandbox.Game().Path() / "shot.png").string();
        const SaverRun run = sandbox.Run("'" + sandbox.GamePath() +
                                         "' --headless --frames 3 --size 640x480 "
                                         "--screenshot '" +
                                         shot + "' " + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        RgbaPicture picture;
        EXPECT_TRUE(ReadPngFile(shot, picture));
        int lit = 0;
        for (int y = 0; y < std::min(picture.height, 40); ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4] > 128) ++lit;
        return lit;
    };
    // The empty game draws a black scene, so any lit pixel up here would have to come from an
    // overlay.
    EXPECT_EQ(litPixels("--dev"), 0) << "a game without problems shows no overlay";
    // Rewriting the script adds a property warning (posx on scr_a) at run time.
    sandbox.Game().Write("assets/scr/mod_scr.lua", ModuleLua("qv.obj.Set(\"scr_a\", {posx = 1})"));
    // More than 100 bright red bytes in the band are counted as the warning's letters.
    EXPECT_GT(litPixels("--dev"), 100) << "the warning's letters";
    // With no arguments added, the saver runs without --dev, and the same problem draws nothing.
    EXPECT_EQ(litPixels(""), 0) << "the saver shows none";
}

TEST(DevModeTest, ProblemLinesAreErrorsAndWarnings) {
    // Lines starting "Error:" or "Warning:", and the module parse message, count as problems,
    // while ordinary informational log lines do not.
    EXPECT_TRUE(qG_IsProblemLine("Error: x\n"));
    EXPECT_TRUE(qG_IsProblemLine("Warning: x\n"));
    EXPECT_TRUE(qG_IsProblemLine("[qV][Module] Error while parsing a file\n"));
    EXPECT_TRUE(qG_IsProblemLine("Error:: sound could not find\n"));
    EXPECT_FALSE(qG_IsProblemLine("Quovix: random seed 1.\n"));
    EXPECT_FALSE(qG_IsProblemLine("RunEventLoop video driver = offscreen\n"));
}

// The game named without an option, as "love ." takes it, and "/c" reading
// its settings text from the game it names.
TEST(DevModeTest, GameNamedByPositionAndForSettings) {
    const SaverSandbox sandbox;
    const std::string game = sandbox.GamePath();
    // A lone path is taken as the game folder, and it still is when options come before or after
    // it.
    EXPECT_EQ(ParseCommandLine({game}).gameDir, game);
    EXPECT_EQ(ParseCommandLine({"--dev", game, "--headless"}).gameDir, game);
    const qG_Options dev = ParseCommandLine({"--dev", game});
    EXPECT_TRUE(dev.dev);
    // Giving the game both by position and with --game-dir is an error, and so are two positional
    // paths.
    EXPECT_EQ(ParseCommandLine({game, "--game-dir", game}).action, qG_Options::Action::Error);
    EXPECT_EQ(ParseCommandLine({"./nothing/here", "./nor/here"}).action, qG_Options::Action::Error);
    // After /c or -c, the game is accepted as --game-dir with a separate value, as --game-dir=, or
    // by position, even followed by an unknown option.
    EXPECT_EQ(ParseCommandLine({"/c", "--game-dir", game}).gameDir, game);
    EXPECT_EQ(ParseCommandLine({"/c", "--game-dir=" + game}).gameDir, game);
    EXPECT_EQ(ParseCommandLine({"-c", game, "--whatever"}).gameDir, game);
    // Naming a game after /c selects the Configure action.
    EXPECT_EQ(ParseCommandLine({"/c", game}).action, qG_Options::Action::Configure);

    // The settings text is taken from these two string ids in the game's own string file.
    sandbox.Game().Write("assets/strings/strings.xml",
                         "<strings><table><row><id>setting_title</id><text>My Game</text></row>"
                         "<row><id>setting_message</id><text>Nothing to set.</text></row></table></strings>");
    sandbox.Game().Write("assets/config.json", kConfig);
    // The offscreen SDL video driver is set through the second argument, and the title "My Game"
    // must show up in the output.
    const SaverRun run =
        sandbox.Run("/c --game-dir '" + game + "' --log-stderr", "SDL_VIDEODRIVER=offscreen");
    EXPECT_NE(run.output.find("My Game"), std::string::npos) << run.output;
}

} // namespace
