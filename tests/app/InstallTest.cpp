// "cmake --install" into a scratch folder: the layout the saver hosts expect.

#include "support/SaverProgram.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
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
}

} // namespace
