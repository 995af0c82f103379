// "cmake --install" into a scratch folder: the layout the saver hosts expect.

#include "app/qG_CommandLine.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each scene is a saver of its own: a link per saver host named after it,
// a settings page and a desktop entry; the link shows its scene.
struct SceneSaver {
    // The same name also picks the settings page (<hack>.xml), the desktop entry (<hack>.desktop)
    // and the README's programs line.
    const char* hack;      // XScreenSaver's name and link
    const char* lockSaver; // XSecureLock's link
    // Checked as a regular file under prefix/libexec/quovix after install, and listed under
    // ./usr/libexec/quovix/ in the package.
    const char* content;   // below libexec/quovix
    // Matched as a substring anywhere in the run's output, so a scene that logs nothing or only
    // another scene's line fails.
    const char* started;   // what the scene logs once it runs
};
// Both install tests and the settings test loop over these three entries; only the first keeps its
// content directly in assets/, and the others keep theirs under scenes/<name>/.
const SceneSaver kSavers[] = {
    {"quovix-saver", "saver_quovix", "assets/data.pck", "[scr] evening sky started"},
    {"quovix-harbour", "saver_quovix_harbour", "scenes/harbour/assets/data.pck",
     "[scr] harbour lights started"},
    {"quovix-snowfall", "saver_quovix_snowfall", "scenes/snowfall/assets/data.pck", "[scr] snowfall started"},
};

TEST(InstallTest, SaverHostsFindTheProgramAndItsDescription) {
    const TempFolder stage;
    // Everything lands below <scratch>/usr, so each installed path is checked as prefix plus the
    // path a system install would use.
    const std::string prefix = stage.Path().string() + "/usr";
    // QV_BINARY_DIR is joined to the neighbouring literals at compile time, so it must be a string
    // literal; the single quotes keep paths with spaces in one shell word.
    const std::string command = "cmake --install '" QV_BINARY_DIR "' --prefix '" + prefix + "'";
    const SaverRun install = RunCommand(command);
    // The rest of the test only inspects installed files, so a failed install stops here and
    // prints cmake's output.
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // A single program serves every scene; all six links must resolve to this one file.
    const fs::path program = prefix + "/libexec/quovix/quovix-saver";
    EXPECT_TRUE(fs::is_regular_file(program));
    for (const SceneSaver& saver : kSavers) {
        SCOPED_TRACE(saver.hack);
        EXPECT_TRUE(fs::is_regular_file(prefix + "/libexec/quovix/" + saver.content))
            << "the scene beside the program";
        // Each scene gets two links, one per saver host, both checked the same way.
        for (const std::string& link : {std::string("/libexec/xscreensaver/") + saver.hack,
                                        std::string("/libexec/xsecurelock/") + saver.lockSaver}) {
            const fs::path path = prefix + link;
            // A hard link or a copy would not pass this: a copy fails equivalent(), and a hard
            // link passes equivalent() but is not a symlink.
            ASSERT_TRUE(fs::is_symlink(path)) << link;
            EXPECT_TRUE(fs::equivalent(path, program)) << link;
            // The link runs the program, showing its scene.
            const SaverSandbox sandbox;
            // The links differ only in their path, yet each run must log its own scene's start
            // line; three headless frames keep the run short.
            const SaverRun run = RunCommand("XDG_RUNTIME_DIR='" + sandbox.RuntimeFolder() + "' '" +
                                            path.string() + "' --headless --frames 3 --log-stderr");
            EXPECT_EQ(run.exitCode, 0) << link << run.output;
            EXPECT_NE(run.output.find(saver.started), std::string::npos) << link << run.output;
        }

        tinyxml2::XMLDocument config;
        // The page must parse as XML; the checks below read it through its screensaver element.
        ASSERT_EQ(config.LoadFile((prefix + "/share/xscreensaver/config/" + saver.hack + ".xml").c_str()),
                  tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* screensaver = config.FirstChildElement("screensaver");
        ASSERT_NE(screensaver, nullptr);
        EXPECT_STREQ(screensaver->Attribute("name"), saver.hack);
        ASSERT_NE(screensaver->FirstChildElement("command"), nullptr);
        // Only the first command element is checked, and its arg must be exactly "--root".
        EXPECT_STREQ(screensaver->FirstChildElement("command")->Attribute("arg"), "--root");

        const std::string entry = prefix + "/share/applications/screensavers/" + saver.hack + ".desktop";
        // If the entry is missing, nothing is read and the text stays empty, so the Exec check
        // below fails instead of crashing.
        std::ifstream desktopFile(entry);
        std::stringstream desktop;
        desktop << desktopFile.rdbuf();
        // The installed entry carries the absolute install prefix, here the scratch folder's, not
        // /usr.
        EXPECT_NE(desktop.str().find("Exec=" + prefix + "/libexec/xscreensaver/" + saver.hack + " --root"),
                  std::string::npos)
            << desktop.str();
        // Desktops skip entries their validator refuses.
        if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
            const SaverRun validate = RunCommand("desktop-file-validate '" + entry + "'");
            EXPECT_EQ(validate.exitCode, 0) << validate.output;
            // Both a zero exit and the absence of "error" anywhere in the output are required.
            EXPECT_EQ(validate.output.find("error"), std::string::npos) << validate.output;
        }
    }
}

// "cpack -G DEB": the package installs the same layout under /usr and
// declares the runtime packages of the libraries the program links.
TEST(InstallTest, DebianPackageInstallsTheSaverForBothDaemons) {
    // The whole test needs dpkg-deb to read the package, so it is skipped without it.
    if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
    const TempFolder out;
    const std::string folder = "'" + out.Path().string() + "'";
    const SaverRun pack =
        RunCommand("cpack -G DEB --config '" QV_BINARY_DIR "/CPackConfig.cmake' -B " + folder, 120000);
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    std::string package;
    for (const auto& entry : fs::directory_iterator(out.Path()))
        if (entry.path().extension() == ".deb") package = entry.path().string();
    ASSERT_FALSE(package.empty()) << pack.output;

    const SaverRun depends = RunCommand("dpkg-deb -f '" + package + "' Depends");
    ASSERT_EQ(depends.exitCode, 0) << depends.output;
    // Each name only has to appear somewhere in the Depends field, so version constraints after it
    // do not matter.
    for (const char* library : {"libsdl2-2.0-0", "liblua5.3-0", "libzip4", "libpng16-16", "libtinyxml2-9"})
        EXPECT_NE(depends.output.find(library), std::string::npos) << library << " in " << depends.output;

    const SaverRun contents = RunCommand("dpkg-deb -c '" + package + "'");
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    // The listing uses tar's "./" prefix, and symlinks show as "name -> target", which is why the
    // links below must point relatively at ../quovix/quovix-saver.
    EXPECT_NE(contents.output.find("./usr/libexec/quovix/quovix-saver"), std::string::npos)
        << contents.output;
    for (const SceneSaver& saver : kSavers)
        for (const std::string& path :
             {"./usr/libexec/quovix/" + std::string(saver.content),
              "./usr/libexec/xscreensaver/" + std::string(saver.hack) + " -> ../quovix/quovix-saver",
              "./usr/libexec/xsecurelock/" + std::string(saver.lockSaver) + " -> ../quovix/quovix-saver",
              "./usr/share/xscreensaver/config/" + std::string(saver.hack) + ".xml",
              "./usr/share/applications/screensavers/" + std::string(saver.hack) + ".desktop"})
            EXPECT_NE(contents.output.find(path), std::string::npos) << path << " in\n" << contents.output;

    const SaverRun desktop =
        RunCommand("dpkg-deb --fsys-tarfile '" + package +
                   "' | tar -xOf - ./usr/share/applications/screensavers/quovix-saver.desktop");
    EXPECT_NE(desktop.output.find("Exec=/usr/libexec/xscreensaver/quovix-saver --root"), std::string::npos)
        << desktop.output;
}

// Every option the XScreenSaver settings dialog offers is a switch the
// program takes, across the whole range the dialog allows.
TEST(InstallTest, SettingsDialogOptionsAreTheProgramsSwitches) {
    tinyxml2::XMLDocument config;
    // The page is read from the source tree, not from an install, so this test needs no cmake run.
    ASSERT_EQ(config.LoadFile(QV_SOURCE_DIR "/app/install/quovix-saver.xml"), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* saver = config.FirstChildElement("screensaver");
    ASSERT_NE(saver, nullptr);

    const tinyxml2::XMLElement* fps = saver->FirstChildElement("number");
    ASSERT_NE(fps, nullptr);
    EXPECT_STREQ(fps->Attribute("id"), "fps");
    EXPECT_EQ(fps->IntAttribute("default"), qG_Options::kDefaultFps);
    // For each bound, the first '%' in arg is replaced by that bound's value and the result is
    // split at its first space. If arg were "--fps %" and the bound 30, the call would get
    // {"--root", "--fps", "30"}, and options.fps must come back as 30.
    for (const char* bound : {"low", "high", "default"}) {
        std::string arg = fps->Attribute("arg");
        arg.replace(arg.find('%'), 1, fps->Attribute(bound));
        const qG_Options options =
            ParseCommandLine({"--root", arg.substr(0, arg.find(' ')), arg.substr(arg.find(' ') + 1)});
        EXPECT_EQ(options.action, qG_Options::Action::Run) << arg << ": " << options.error;
        EXPECT_EQ(options.fps, fps->IntAttribute(bound)) << arg;
    }

    const tinyxml2::XMLElement* folder = saver->FirstChildElement("file");
    ASSERT_NE(folder, nullptr);
    std::string arg = folder->Attribute("arg");
    // The folder value must reach gameDir unchanged.
    arg.replace(arg.find('%'), 1, "/srv/games/lights");
    const qG_Options options =
        ParseCommandLine({"--root", arg.substr(0, arg.find(' ')), arg.substr(arg.find(' ') + 1)});
    EXPECT_EQ(options.action, qG_Options::Action::Run) << options.error;
    EXPECT_EQ(options.gameDir, "/srv/games/lights");

    // The check boxes: sound on unless unticked, the frame rate shown when ticked.
    std::map<std::string, const tinyxml2::XMLElement*> boxes;
    for (const tinyxml2::XMLElement* box = saver->FirstChildElement("boolean"); box;
         box = box->NextSiblingElement("boolean"))
        boxes[box->Attribute("id")] = box;
    ASSERT_EQ(boxes.size(), 2u);
    // operator[] inserts a null entry for a missing id, which is why the size is checked before
    // these lookups.
    ASSERT_NE(boxes["sound"], nullptr);
    ASSERT_NE(boxes["sound"]->Attribute("arg-unset"), nullptr);
    // Parsing only the switch the dialog sends for an unticked sound box must set mute.
    EXPECT_TRUE(ParseCommandLine({"--root", boxes["sound"]->Attribute("arg-unset")}).mute);
    ASSERT_NE(boxes["showfps"], nullptr);
    ASSERT_NE(boxes["showfps"]->Attribute("arg-set"), nullptr);
    // XScreenSaver puts the switches of ticked boxes after the slider's value.
    const qG_Options shown =
        ParseCommandLine({"--root", "--fps", "30", boxes["showfps"]->Attribute("arg-set")});
    EXPECT_TRUE(shown.showFps) << shown.error;
    EXPECT_EQ(shown.fps, 30);

    // The names the dialog lists come from the programs lines the README
    // tells users to add: they carry the descriptions' labels.
    std::ifstream readmeFile(QV_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << readmeFile.rdbuf();
    for (const SceneSaver& scene : kSavers) {
        tinyxml2::XMLDocument page;
        ASSERT_EQ(page.LoadFile((std::string(QV_SOURCE_DIR "/app/install/") + scene.hack + ".xml").c_str()),
                  tinyxml2::XML_SUCCESS);
        const char* label = page.FirstChildElement("screensaver")->Attribute("_label");
        // For a label L and quovix-harbour, the README must contain: GL: "L" quovix-harbour
        // --root.
        const std::string line = std::string("GL: \"") + label + "\" " + scene.hack + " --root";
        EXPECT_NE(readme.str().find(line), std::string::npos) << line;
    }
}

// "/c" names every setting the settings page offers, by its switch.
TEST(InstallTest, SettingsTextNamesEverySettingOfTheSettingsPage) {
    tinyxml2::XMLDocument config;
    ASSERT_EQ(config.LoadFile(QV_SOURCE_DIR "/app/install/quovix-saver.xml"), tinyxml2::XML_SUCCESS);
    const SaverSandbox sandbox;
    // LC_ALL=C overrides LANG, so the text comes out untranslated.
    const SaverRun settings = sandbox.Run("/c", "LC_ALL=C LANG=en_GB.UTF-8");
    ASSERT_EQ(settings.exitCode, 0) << settings.output;
    int options = 0;
    for (const tinyxml2::XMLElement* e = config.FirstChildElement("screensaver")->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        for (const char* attribute : {"arg", "arg-set", "arg-unset"}) {
            const char* arg = e->Attribute(attribute);
            // The command element's "--root" is no setting and is not counted.
            if (!arg || std::string(e->Name()) == "command") continue;
            // Only the switch is searched for, the part before the first space, so "--fps %" would
            // be looked up as "--fps".
            const std::string option = std::string(arg).substr(0, std::string(arg).find(' '));
            ++options;
            EXPECT_NE(settings.output.find(option), std::string::npos) << option << " in\n"
                                                                       << settings.output;
        }
    }
    // Four switches in all: the slider, the folder, and one per check box.
    EXPECT_EQ(options, 4);
}

} // namespace
