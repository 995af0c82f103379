// "qvtool new" and "qvtool check" as authors use them: a new game runs and
// draws its scene; the everyday mistakes that can be found without running
// come out as one line naming the file and the line; good games pass.

#include "support/PngRead.h"
#include "support/SaverProgram.h"
#include "support/TestImages.h"
#include "tools/qvtool/qvtool_luascan.h"
#include "tools/qvtool/qvtool_new.h"
#include "tools/qvtool/qvtool_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The qvtool binary in the build tree, found through the QV_BINARY_DIR macro set at build time.
std::string Qvtool() {
    return std::string(QV_BINARY_DIR) + "/tools/qvtool/qvtool";
}

// Stderr is folded into stdout, so the one output string holds every message the tests search,
// errors included.
SaverRun RunQvtool(const std::string& arguments) {
    return RunCommand(Qvtool() + " " + arguments + " 2>&1");
}

// Single quotes make the shell pass the path as one argument even when it holds spaces.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Largest mean difference per channel allowed in any tile against the
// reference: a missing sun or text exceeds it, GL drivers' rounding does not.
constexpr double kTileTolerance = 2.0;

TEST(QvtoolNewTest, NewGameRunsAndDrawsItsScene) {
    const TempFolder temp;
    const fs::path game = temp.Path() / "mygame";
    // The game is made through the real binary, as an author would make it, rather than by calling
    // qvtool::NewGame in this process as the mistake cases do.
    const SaverRun made = RunQvtool("new " + Quoted(game));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The list has seven entries, the same number the check's summary line is expected to report
    // at the end of this test.
    for (const char* file : {"assets/config.json", "assets/strings/strings.xml",
                             "assets/strings/strings_fr.xml", "assets/scr/mod_scr.xml",
                             "assets/scr/mod_scr.lua", "assets/gfx/sun.png", "assets/fonts/sans.qvfnt"})
        EXPECT_TRUE(fs::is_regular_file(game / file)) << file;

    // Headless with the real program: the sun and the greeting, like the
    // reference, and no problem in the developer log.
    const SaverSandbox sandbox;
    // The screenshot is written into the temporary folder beside the game, outside the game
    // folder, so it never becomes one of the game's own files.
    const std::string shot = (temp.Path() / "shot.png").string();
    // A fixed seed, size, frame count and time step make frame 90 repeatable, so it can be
    // compared with the stored reference. --log-stderr sends the developer log into run.output for
    // the checks that follow.
    const SaverRun run = sandbox.Run("--dev " + Quoted(game) +
                                     " --headless --seed 1 --size 512x384 --frames 90 --fixed-dt 0.0166667 "
                                     "--screenshot '" +
                                     shot + "' --log-stderr");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Any "Error" anywhere in the log fails the test, while only warnings that begin with
    // "Warning: assets" do; other warnings are allowed.
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Warning: assets"), std::string::npos) << run.output;
    RgbaPicture picture, reference;
    // On failure the run's output is shown, since it holds the program's log.
    ASSERT_TRUE(ReadPngFile(shot, picture)) << run.output;
    ASSERT_TRUE(ReadPngFile(QV_SOURCE_DIR "/tests/tools/reference/new_game_90.png", reference));
    // Sizes must match before the tile comparison; a mismatch stops the test here instead of
    // comparing pictures of different shapes.
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    // The worst tile's mean per-channel difference comes back with that tile's position, so a
    // failure points at the part of the scene that differs.
    const TileDifference difference = WorstTileDifference(picture, reference);
    EXPECT_LT(difference.worst, kTileTolerance) << "in the tile at " << difference.x << ", " << difference.y;

    // The same name again: refused with one line, nothing overwritten.
    const auto before = fs::last_write_time(game / "assets/config.json");
    // The game folder now holds files, so a second "new" with the same name must be refused.
    const SaverRun again = RunQvtool("new " + Quoted(game));
    EXPECT_EQ(again.exitCode, 1);
    // The whole output is compared, so the refusal must be exactly this one line, with nothing
    // printed before or after it.
    EXPECT_EQ(again.output, "qvtool: " + game.string() + " exists and is not empty; name a new folder\n");
    EXPECT_EQ(fs::last_write_time(game / "assets/config.json"), before);

    // And the new game passes the check.
    const SaverRun check = RunQvtool("check " + Quoted(game));
    // The freshly made game, untouched by the screenshot run, must pass with exit code 0.
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("7 files checked, no problems found"), std::string::npos) << check.output;
}

// The demo scenes as staged before packing (every file loose) and as they
// run (one archive) pass clean.
TEST(QvtoolCheckTest, DemoScenesPassClean) {
    // The first three are the stage folders with loose files; the last three are the run folders,
    // the app and two of its scenes.
    for (const char* folder : {"/demo/evening/stage", "/demo/harbour/stage", "/demo/snowfall/stage", "/app",
                               "/app/scenes/harbour", "/app/scenes/snowfall"}) {
        // Each folder is checked on its own, so a failure names the folder that produced it.
        const SaverRun check = RunQvtool("check " + std::string(QV_BINARY_DIR) + folder);
        EXPECT_EQ(check.exitCode, 0) << folder << "\n" << check.output;
        // Only the tail of the summary is matched, because the file count differs from folder to
        // folder.
        EXPECT_NE(check.output.find("no problems found"), std::string::npos) << check.output;
    }
}

// Line 5 of the module's XML holds the case's objects, line 3 of its code
// the case's statements; the sun sprite and the greeting text exist.
std::string ModuleXml(const std::string& objects) {
    return "<module name=\"scr\">\n<objs>\n<obj name=\"scr_module\">\n<obj name=\"scr_root\">\n" + objects +
           "\n<spr name=\"scr_sun\" res=\"assets/gfx/sun\"/>\n<text name=\"scr_text\" "
           "res=\"assets/fonts/sans\" "
           "text=\"greeting\"/>\n</obj>\n</obj>\n</objs>\n</module>\n";
}

std::string ModuleLua(const std::string& code) {
    return "-- name=scr\nfunction public.Start()\n" + code + "\nend\nfunction public.OnTick() end\n";
}

// One kind of author error: what the case plants in the module and in other files, and the start
// of the line the check must print for it.
struct Mistake {
    const char* what;
    std::string xmlObjects;
    std::string luaCode;
    // An empty content deletes the file instead of writing it; this is how the "no configuration"
    // case removes config.json.
    std::vector<std::pair<std::string, std::string>> files; // written over the new game's
    std::string expected;                                   // a line of the output starts with this
    // When set, the archive is built from the assets folder after the case's files are written and
    // is then placed among the loose files, so both copies exist side by side.
    bool packFirst = false;                                 // pack assets into data.pck, keep the loose files
};

std::vector<Mistake> Mistakes() {
    const std::string xml = "assets/scr/mod_scr.xml:5: ";
    const std::string lua = "assets/scr/mod_scr.lua:3: ";
    // Makes a 2x2 PNG of the given color type and bit depth with every data byte set to 200. Each
    // of the 2 rows has one leading byte plus 2 pixels of bytesPerPixel bytes, so 8-bit RGB takes
    // 2*(1+6)=14 bytes and 16-bit RGBA takes 2*(1+16)=34.
    const auto rgbPng = [](int colorType, int depth, int bytesPerPixel) {
        const std::vector<uint8_t> rows(static_cast<size_t>(2) * (1 + 2 * bytesPerPixel), 200);
        const std::vector<uint8_t> png = TestImages::Png(2, 2, colorType, depth, rows);
        return std::string(png.begin(), png.end());
    };
    // A real JPEG is written under the name sun.png, so the check must look at what the file
    // holds, not at its extension.
    const std::vector<uint8_t> jpeg = TestImages::GrayJpeg(4, 4);
    // Each expected text is matched only at the start of an output line, so it may be just the
    // opening of a longer message, as in the 16-bit case and the case for an object a script made.
    return {
        {"property name in XML",
         "<spr name=\"scr_p\" posx=\"3\"/>",
         "",
         {},
         xml + "'scr_p' (kind 'spr') has no property 'posx'; did you mean 'pos_x'?"},
        {"property name in qv.obj.Set",
         "",
         "qv.obj.Set(\"scr_sun\", {alpha = 0.5})",
         {},
         lua + "'scr_sun' (kind 'spr') has no property 'alpha'; did you mean 'alp'?"},
        {"animated property",
         "",
         "qv.obj.Animate(\"scr_sun\", \"pos_yx\", 0, 0, \"\", {0, 0, 1, 1})",
         {},
         lua + "qv.obj.Animate on 'scr_sun': 'pos_yx' is neither an animation kind nor a property of kind "
               "'spr', "
               "so nothing moves; did you mean 'pos_x'?"},
        {"property of a text",
         "<text name=\"scr_t\" fontsise=\"30\"/>",
         "",
         {},
         xml + "'scr_t' (kind 'text') has no property 'fontsise'; did you mean 'fontsize'?"},
        {"letter case of a property",
         "",
         "qv.obj.Set(\"scr_sun\", {pos_x = 2, pos_X = 1})",
         {},
         lua + "'scr_sun' (kind 'spr') has no property 'pos_X'; did you mean 'pos_x'?"},
        {"object kind in a script",
         "",
         "qv.obj.Create(\"scr_n\", \"sprite\")",
         {},
         lua + "qv.obj.Create: 'sprite' is no object kind (did you mean 'spr'?)"},
        {"property of an object a script made",
         "",
         "qv.obj.Create(\"scr_n\", \"spr\")\nqv.obj.Set(\"scr_n\", {posx = 1})",
         {},
         "assets/scr/mod_scr.lua:4: 'scr_n' (kind 'spr') has no property 'posx'"},
        {"object kind in XML", "<sprite name=\"scr_s\"/>", "", {}, xml + "<sprite> is no object kind"},
        {"string id",
         "<text name=\"scr_t\" text=\"greting\"/>",
         "",
         {},
         xml + "no string has the id \"greting\" (did you mean 'greeting'?)"},
        {"string id in a script",
         "",
         "local s = qv.strings.Get('greting')",
         {},
         lua + "no string has the id \"greting\""},
        {"comma in the configuration",
         "",
         "",
         {{"assets/config.json", "{\n  \"Quovix\": {\n    \"strings\": [],\n  }\n}\n"}},
         "assets/config.json:4:3: Missing '}' or object member name"},
        {"no configuration", "", "", {{"assets/config.json", ""}}, "assets/config.json: missing"},
        {"configuration without strings",
         "",
         "",
         {{"assets/config.json", "{\"Quovix\": {\"publisherName\": \"T\"}}"}},
         "assets/config.json:1: has no \"Quovix\": {\"strings\""},
        {"unclosed tag in the module",
         "<obj name=\"scr_open\">",
         "",
         {},
         "assets/scr/mod_scr.xml:3: mismatched element (XMLElement name=obj)"},
        {"RGB picture",
         "",
         "",
         {{"assets/gfx/sun.png", rgbPng(2, 8, 3)}},
         "assets/gfx/sun.png: PNG image is not 32 bit format. File assets/gfx/sun.png is 8-bit RGB; save "
         "it "
         "as "
         "8-bit RGBA PNG."},
        {"16-bit picture",
         "",
         "",
         {{"assets/gfx/sun.png", rgbPng(6, 16, 8)}},
         "assets/gfx/sun.png: PNG image is not 32 bit format. File assets/gfx/sun.png is 16-bit RGBA; "
         "save "
         "it"},
        {"JPEG picture named .png",
         "",
         "",
         {{"assets/gfx/sun.png", std::string(jpeg.begin(), jpeg.end())}},
         "assets/gfx/sun.png: holds a JPEG picture: rename it to .jpg."},
        {"resource named with its extension",
         "<spr name=\"scr_bg\" res=\"assets/gfx/sun.png\"/>",
         "",
         {},
         xml + "'scr_bg' (spr) names the resource \"assets/gfx/sun.png\", which is missing (tried "
               "assets/gfx/sun.png.png, assets/gfx/sun.png.jpg, assets/gfx/sun.png.xml); name resources "
               "without "
               "their extension, e.g. \"assets/gfx/sun\""},
        {"picture format",
         "",
         "",
         {{"assets/gfx/sky.bmp", "BM"}},
         "assets/gfx/sky.bmp: is a picture format the engine does not read (only .png and .jpg); save it "
         "as "
         "8-bit RGBA PNG."},
        {"missing sound",
         "",
         "qv.snd.Play(\"assets/sounds/wind\", \"bg\", true)",
         {},
         lua + "qv.snd.Play names the sound \"assets/sounds/wind\", which is missing (tried "
               "assets/sounds/wind.ogg)."},
        {"end trigger without a call",
         "<timer name=\"scr_tm\" endtrig=\"scr.OnTick\"/>",
         "",
         {},
         xml + "the callback text \"scr.OnTick\" does not compile"},
        {"end trigger cut short",
         "",
         "qv.obj.Create(\"scr_tm\", \"timer\") qv.obj.Set(\"scr_tm\", {endtrig = \"scr.OnTick(\"})",
         {},
         lua + "the callback text \"scr.OnTick(\" does not compile"},
        {"script syntax", "", "local = 1", {}, lua + "<name> expected near '='; the module does not load."},
        {"atlas page",
         "",
         "",
         {{"assets/gfx/atlas.xml", "<frametexture>\n<frame texture=\"sun\"/>\n<frame texture=\"moon\"/>\n"
                                   "</frametexture>"}},
         "assets/gfx/atlas.xml:3: the atlas names the page \"assets/gfx/moon\", which is missing"},
        {"particles without scale curves",
         "",
         "",
         {{"assets/fx/sparks.xml", "<ps type=\"rnd\" ver=\"1.3\">\n<emit playing=\"1\" lifetime=\"1\">\n"
                                   "<particles></particles></emit></ps>"}},
         "assets/fx/sparks.xml:2: the emitter has no <particles><scale_x> curve"},
        {"particles without a version",
         "",
         "",
         {{"assets/fx/old.xml", "<ps type=\"rnd\"></ps>"}},
         "assets/fx/old.xml:1: <ps> has no ver attribute"},
        {"frame animation's atlas",
         "",
         "",
         {{"assets/anim/walk.xml", "<animation type=\"frame\"\n frame_texture=\"walker\">\n"
                                   "<function name=\"go\" frametime=\"100\"><frame idx=\"0\"/></function>"
                                   "</animation>"}},
         "assets/anim/walk.xml:1: the animation names the atlas \"assets/anim/walker\", which is missing"},
        {"flash animation's picture",
         "",
         "",
         {{"assets/anim/wave.xml",
           "<animation version=\"1\" fps=\"10\">\n<objects>\n"
           "<object id=\"a\" type=\"frametexture\" res=\"frames\"/>\n"
           "<object id=\"b\" type=\"texture\" res=\"hand\"/>\n</objects>\n</animation>"}},
         "assets/anim/wave.xml:4: the animation's object names the picture \"assets/anim/hand\", which is "
         "missing"},
        {"complex animation's picture",
         "",
         "",
         {{"assets/anim/tree.xml", "<animation type=\"complex\">\n<objs>\n<obj name=\"trunk\" "
                                   "res=\"assets/gfx/sun\">\n<obj name=\"leaf\" res=\"leaf\"/>\n"
                                   "<obj name=\"label\" res=\"assets/fonts/sans\"><text fsize=\"9\"/></obj>\n"
                                   "</obj>\n</objs>\n</animation>"}},
         "assets/anim/tree.xml:4: the object 'leaf' names the picture \"assets/anim/leaf\", which is "
         "missing"},
        {"grid's picture",
         "",
         "",
         {{"assets/gfx/flag.xml", "<grid\n texture=\"cloth\" fps=\"4\"></grid>"}},
         "assets/gfx/flag.xml:1: the grid names the picture \"assets/gfx/cloth\", which is missing"},
        {"particle picture",
         "",
         "",
         {{"assets/fx/dust.xml",
           "<ps type=\"rnd\" ver=\"1.3\">\n<emit res=\"assets/gfx/sun\">\n"
           "<mask res=\"assets/gfx/stencil\"/>\n<particles><scale_x/></particles>"
           "</emit>\n<emit res=\"mote\"><particles><scale_x/></particles></emit></ps>"}},
         "assets/fx/dust.xml:3: the emitter's mask names the picture \"assets/gfx/stencil\", which is "
         "missing"},
        {"second emitter's picture",
         "",
         "",
         {{"assets/fx/dust.xml", "<ps type=\"rnd\" ver=\"1.3\">\n<emit res=\"assets/gfx/sun\">\n"
                                 "<particles><scale_x/></particles></emit>\n"
                                 "<emit res=\"mote\"><particles><scale_x/></particles></emit></ps>"}},
         "assets/fx/dust.xml:4: the emitter names the picture \"assets/fx/mote\", which is missing"},
        {"picture above the particle file's folder",
         "",
         "",
         {{"assets/fx/dust.xml", "<ps type=\"rnd\" ver=\"1.3\">\n<emit res=\"../gfx/sun\">\n"
                                 "<particles><scale_x/></particles></emit></ps>"}},
         "assets/fx/dust.xml:2: the emitter names the picture \"assets/fx/../gfx/sun\", but the engine reads "
         "no "
         "path with \"..\" in it"},
        {"legacy particle picture",
         "",
         "",
         {{"assets/fx/old_sparks.xml", "<ps type=\"xal\">\n<emit res=\"assets/gfx/spark\" lifetime=\"9\"/>"
                                       "</ps>"}},
         "assets/fx/old_sparks.xml:2: the emitter names the picture \"assets/gfx/spark\", which is missing"},
        {"string missing in a language",
         "",
         "",
         {{"assets/strings/strings_fr.xml",
           "<strings>\n<table>\n<row><id>window_title</id><text>t</text></row>\n"
           "<row><id>setting_title</id><text>t</text></row>\n"
           "<row><id>setting_message</id><text>t</text></row>\n"
           "</table>\n</strings>"}},
         "assets/strings/strings.xml:7: the string \"greeting\" has no row in assets/strings/strings_fr.xml"},
        {"string only in one language",
         "",
         "",
         {{"assets/strings/strings_de.xml",
           "<strings>\n<table>\n<row><id>window_title</id><text>t</text></row>\n"
           "<row><id>setting_title</id><text>t</text></row>\n"
           "<row><id>setting_message</id><text>t</text></row>\n"
           "<row><id>greeting</id><text>Hallo</text></row>\n"
           "<row><id>greetng</id><text>Hallo</text></row>\n"
           "</table>\n</strings>"}},
         "assets/strings/strings_de.xml:7: the string \"greetng\" is not in assets/strings/strings.xml"},
        {"loose files the archive shadows",
         "",
         "",
         {},
         "assets/scr/mod_scr.lua: is also in assets/data.pck, which wins",
         true},
    };
}

// Each case starts from a fresh game made in this process by qvtool::NewGame in its own temporary
// folder, so no case sees another case's files.
TEST(QvtoolCheckTest, EveryMistakeIsNamedWithItsFileAndLine) {
    for (const Mistake& mistake : Mistakes()) {
        // SCOPED_TRACE adds the case's name to every failure reported during this iteration.
        SCOPED_TRACE(mistake.what);
        const TempFolder temp;
        const fs::path game = temp.Path() / "game";
        std::string error;
        ASSERT_TRUE(qvtool::NewGame(game.string(), qvtool::kDefaultNewFont, error)) << error;
        // Both module files are rewritten for every case, even cases that change only other files,
        // so all cases share the sun sprite, the greeting text and the same line numbers.
        temp.Write("game/assets/scr/mod_scr.xml", ModuleXml(mistake.xmlObjects));
        temp.Write("game/assets/scr/mod_scr.lua", ModuleLua(mistake.luaCode));
        // The case's files are written after the module, so a case could also replace the module
        // files themselves.
        for (const auto& [name, content] : mistake.files) {
            if (content.empty())
                fs::remove(game / name);
            else
                temp.Write("game/" + name, content);
        }
        if (mistake.packFirst) {
            // The archive is written outside the assets folder and only then moved in, so the
            // folder being packed never contains the archive.
            ASSERT_TRUE(qvtool::PackFolder(game / "assets", temp.Path() / "data.pck", error)) << error;
            fs::rename(temp.Path() / "data.pck", game / "assets/data.pck");
        }
        const SaverRun check = RunQvtool("check " + Quoted(game));
        // Every case must make the check fail with exit code 1, not merely print its line.
        EXPECT_EQ(check.exitCode, 1) << check.output;
        // A newline put in front of the output lets the search match the expected text at the
        // start of any line, the first one included, and nowhere in the middle of a line.
        EXPECT_NE(("\n" + check.output).find("\n" + mistake.expected), std::string::npos) << check.output;
    }
}

// References the engine resolves pass: relative to the file's folder, from
// "assets/" where the format allows it, an atlas named with its ".xml", a
// text's font (not a picture), and every language with the same ids.
TEST(QvtoolCheckTest, ReferencesTheEngineFindsPass) {
    const TempFolder temp;
    const fs::path game = temp.Path() / "game";
    std::string error;
    // A fresh game gets one extra file per reference style; a single false report would make the
    // exit code non-zero.
    ASSERT_TRUE(qvtool::NewGame(game.string(), qvtool::kDefaultNewFont, error)) << error;
    temp.Write("game/assets/scr/mod_scr.xml", ModuleXml(""));
    temp.Write("game/assets/scr/mod_scr.lua", ModuleLua(""));
    // The atlas names its page "sun" with no folder, so it resolves beside the atlas in
    // assets/gfx, where the sun picture is.
    const std::string atlas = "<frametexture><frame texture=\"sun\"/></frametexture>";
    temp.Write("game/assets/gfx/frames.xml", atlas);
    // The frame animation names the atlas as "frames", which resolves to frames.xml in the same
    // folder.
    temp.Write("game/assets/gfx/walk.xml", "<animation type=\"frame\" frame_texture=\"frames\"></animation>");
    // The flash animation names an atlas, a picture and a shape whose res is "none"; none of the
    // three may be reported.
    temp.Write("game/assets/gfx/wave.xml",
               "<animation version=\"1\" fps=\"10\"><objects><object type=\"frametexture\" res=\"frames\"/>"
               "<object type=\"texture\" res=\"sun\"/><object type=\"shape\" res=\"none\"/></objects>"
               "</animation>");
    // The complex animation mixes a bare name, an atlas named with its ".xml", a font used by a
    // text object, and a particle system whose emitter names the atlas.
    temp.Write("game/assets/gfx/tree.xml",
               "<animation type=\"complex\"><objs><obj name=\"a\" res=\"sun\"><obj name=\"b\" "
               "res=\"assets/gfx/frames.xml\"/><obj name=\"c\" res=\"assets/fonts/sans\"><text/></obj>"
               "<obj name=\"d\"><ps><emit res=\"frames\"><particles><scale_x/><scale_y/></particles></emit>"
               "</ps></obj></obj></objs></animation>");
    temp.Write("game/assets/gfx/flag.xml", "<grid texture=\"sun\"></grid>");
    // The mask names the atlas from "assets/", a form the mask accepts; the stencil mistake fails
    // only because that picture is missing.
    temp.Write("game/assets/gfx/dust.xml",
               "<ps type=\"rnd\" ver=\"1.3\"><emit res=\"sun\"><mask res=\"assets/gfx/frames\"/><particles>"
               "<scale_x/><scale_y/></particles></emit></ps>");
    // The legacy xal format names its emitter's picture from "assets/", which must resolve as
    // well.
    temp.Write("game/assets/gfx/old.xml", "<ps type=\"xal\"><emit res=\"assets/gfx/sun\"/></ps>");
    const SaverRun check = RunQvtool("check " + Quoted(game));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("no problems found"), std::string::npos) << check.output;
}

// Folders from anywhere: what is not a game, or hostile in size or shape,
// is one line and an exit code, never a crash.
TEST(QvtoolCheckTest, OddFoldersAreReportedNotCrashedOn) {
    const TempFolder temp;
    // A folder that does not exist fails with exit code 1 and a line saying it has no assets
    // folder.
    SaverRun check = RunQvtool("check " + Quoted(temp.Path() / "nothing"));
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.output.find("has no assets folder"), std::string::npos) << check.output;

    // A configuration over the JSON limit, a sparse picture of gigabytes and
    // an XML file nested deeper than any parser stack.
    temp.Write("g/assets/config.json", std::string(2 << 20, ' '));
    {
        // Seeking 2^33 bytes (8 GiB) ahead and writing one byte makes a file of that size that
        // takes almost no disk space where the file system supports sparse files.
        std::ofstream sparse(temp.Path() / "g/assets/big.png", std::ios::binary);
        sparse.seekp((std::streamoff{1} << 33));
        sparse.put('x');
    }
    // 100000 opening tags and no closing ones.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    temp.Write("g/assets/deep.xml", deep);
    // The Lua file holds 100000 open parentheses, then an unclosed qv.obj.Set call followed by 300
    // open braces, which strains both the Lua load and the call scanner.
    temp.Write("g/assets/scr/mod_scr.lua",
               "-- name=scr\n" + std::string(100000, '(') + "\nqv.obj.Set(\"" + std::string(300, '{'));
    // Each of the four planted files must be named somewhere in the output: 2 << 20, that is 2
    // MiB, of spaces in config.json, the 8 GiB picture, the deep XML and the Lua file.
    check = RunQvtool("check " + Quoted(temp.Path() / "g"));
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find("assets/config.json"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("assets/big.png"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("assets/deep.xml"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("assets/scr/mod_scr.lua"), std::string::npos) << check.output;
}

// The scan finds literal names in qv.* calls and nothing in comments and
// strings.
TEST(QvtoolCheckTest, ScanFindsLiteralCallArguments) {
    const std::vector<qvtool::LuaCall> calls = qvtool::ScanQvCalls(
        "-- qv.obj.Set(\"comment\", {})\n"
        "local s = \"qv.obj.Set('string', {})\"\n"
        "--[[ qv.obj.Create('long', 'comment') ]]\n"
        "qv.obj.Set(\"a\", {pos_x = 1, res = 'assets/gfx/x',\n  text = [[id]], alp = f(\"q\"), [k] = 2})\n"
        "qv.obj.Create(name, \"spr\" .. suffix)\n"
        "x.qv.obj.Set('not', {})\n");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "qv.obj.Set");
    EXPECT_EQ(calls[0].line, 4);
    ASSERT_EQ(calls[0].arguments.size(), 2u);
    // A quoted first argument is a literal, and its text is given without the quotes.
    EXPECT_TRUE(calls[0].arguments[0].literal);
    EXPECT_EQ(calls[0].arguments[0].text, "a");
    const auto& keys = calls[0].arguments[1].keys;
    // Four keys come out of the table; a long-bracket string such as [[id]] counts as a literal
    // value, while a call such as f("q") does not.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].name, "res");
    EXPECT_EQ(keys[1].value, "assets/gfx/x");
    EXPECT_EQ(keys[2].name, "text");
    EXPECT_EQ(keys[2].line, 5);
    EXPECT_EQ(keys[2].value, "id");
    EXPECT_FALSE(keys[3].literalValue);
    EXPECT_EQ(calls[1].line, 6);
    // A plain variable as the name is not a literal, so the check has nothing to look up for it.
    EXPECT_FALSE(calls[1].arguments[0].literal);
    EXPECT_FALSE(calls[1].arguments[1].literal) << "a concatenation is no name";
}

} // namespace
