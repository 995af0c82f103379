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

TEST(InstallTest, SaverHostsFindTheProgramAndItsDescription) {
    const TempFolder stage;
    const std::string prefix = stage.Path().string() + "/usr";
    const std::string command = "cmake --install '" QV_BINARY_DIR "' --prefix '" + prefix + "'";
    const SaverRun install = RunCommand(command);
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const fs::path program = prefix + "/libexec/quovix/quovix-saver";
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/libexec/quovix/assets/data.pck"))
        << "the demo beside the program";
    for (const char* link : {"/libexec/xscreensaver/quovix-saver", "/libexec/xsecurelock/saver_quovix"}) {
        const fs::path path = prefix + link;
        ASSERT_TRUE(fs::is_symlink(path)) << link;
        EXPECT_TRUE(fs::equivalent(path, program)) << link;
        // The link runs the program.
        const SaverRun version = RunCommand("'" + path.string() + "' --version");
        EXPECT_EQ(version.exitCode, 0) << link << version.output;
    }

    tinyxml2::XMLDocument config;
    ASSERT_EQ(config.LoadFile((prefix + "/share/xscreensaver/config/quovix-saver.xml").c_str()),
              tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* saver = config.FirstChildElement("screensaver");
    ASSERT_NE(saver, nullptr);
    EXPECT_STREQ(saver->Attribute("name"), "quovix-saver");
    ASSERT_NE(saver->FirstChildElement("command"), nullptr);
    EXPECT_STREQ(saver->FirstChildElement("command")->Attribute("arg"), "--root");

    std::ifstream desktopFile(prefix + "/share/applications/screensavers/quovix-saver.desktop");
    std::stringstream desktop;
    desktop << desktopFile.rdbuf();
    EXPECT_NE(desktop.str().find("Exec=" + prefix + "/libexec/xscreensaver/quovix-saver --root"),
              std::string::npos)
        << desktop.str();
    // Desktops skip entries their validator refuses.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const SaverRun validate = RunCommand("desktop-file-validate '" + prefix +
                                             "/share/applications/screensavers/quovix-saver.desktop'");
        EXPECT_EQ(validate.exitCode, 0) << validate.output;
        EXPECT_EQ(validate.output.find("error"), std::string::npos) << validate.output;
    }
}

// "cpack -G DEB": the package installs the same layout under /usr and
// declares the runtime packages of the libraries the program links.
TEST(InstallTest, DebianPackageInstallsTheSaverForBothDaemons) {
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
    for (const char* library : {"libsdl2-2.0-0", "liblua5.3-0", "libzip4", "libpng16-16", "libtinyxml2-9"})
        EXPECT_NE(depends.output.find(library), std::string::npos) << library << " in " << depends.output;

    const SaverRun contents = RunCommand("dpkg-deb -c '" + package + "'");
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    for (const char* path : {"./usr/libexec/quovix/quovix-saver", "./usr/libexec/quovix/assets/data.pck",
                             "./usr/libexec/xscreensaver/quovix-saver -> ../quovix/quovix-saver",
                             "./usr/libexec/xsecurelock/saver_quovix -> ../quovix/quovix-saver",
                             "./usr/share/xscreensaver/config/quovix-saver.xml"})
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
    ASSERT_EQ(config.LoadFile(QV_SOURCE_DIR "/app/install/quovix-saver.xml"), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* saver = config.FirstChildElement("screensaver");
    ASSERT_NE(saver, nullptr);

    const tinyxml2::XMLElement* fps = saver->FirstChildElement("number");
    ASSERT_NE(fps, nullptr);
    EXPECT_STREQ(fps->Attribute("id"), "fps");
    EXPECT_EQ(fps->IntAttribute("default"), qG_Options::kDefaultFps);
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
    ASSERT_NE(boxes["sound"], nullptr);
    ASSERT_NE(boxes["sound"]->Attribute("arg-unset"), nullptr);
    EXPECT_TRUE(ParseCommandLine({"--root", boxes["sound"]->Attribute("arg-unset")}).mute);
    ASSERT_NE(boxes["showfps"], nullptr);
    ASSERT_NE(boxes["showfps"]->Attribute("arg-set"), nullptr);
    // XScreenSaver puts the switches of ticked boxes after the slider's value.
    const qG_Options shown =
        ParseCommandLine({"--root", "--fps", "30", boxes["showfps"]->Attribute("arg-set")});
    EXPECT_TRUE(shown.showFps) << shown.error;
    EXPECT_EQ(shown.fps, 30);

    // The name the dialog lists comes from the programs line the README
    // tells users to add: it carries the description's label.
    std::ifstream readmeFile(QV_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << readmeFile.rdbuf();
    const std::string line = std::string("GL: \"") + saver->Attribute("_label") + "\" quovix-saver --root";
    EXPECT_NE(readme.str().find(line), std::string::npos) << line;
}

// "/c" names every setting the settings page offers, by its switch.
TEST(InstallTest, SettingsTextNamesEverySettingOfTheSettingsPage) {
    tinyxml2::XMLDocument config;
    ASSERT_EQ(config.LoadFile(QV_SOURCE_DIR "/app/install/quovix-saver.xml"), tinyxml2::XML_SUCCESS);
    const SaverSandbox sandbox;
    const SaverRun settings = sandbox.Run("/c", "LC_ALL=C LANG=en_GB.UTF-8");
    ASSERT_EQ(settings.exitCode, 0) << settings.output;
    int options = 0;
    for (const tinyxml2::XMLElement* e = config.FirstChildElement("screensaver")->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        for (const char* attribute : {"arg", "arg-set", "arg-unset"}) {
            const char* arg = e->Attribute(attribute);
            if (!arg || std::string(e->Name()) == "command") continue;
            const std::string option = std::string(arg).substr(0, std::string(arg).find(' '));
            ++options;
            EXPECT_NE(settings.output.find(option), std::string::npos) << option << " in\n"
                                                                       << settings.output;
        }
    }
    EXPECT_EQ(options, 4);
}

} // namespace
