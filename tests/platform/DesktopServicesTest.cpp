/*
 * Tests the desktop helpers against a fake home folder: finding the documents folder, copying
 * files and folders into it, and adding the saver to the XScreenSaver settings. Each test builds a
 * FakeHome first, then writes the files the helper reads and checks what the helper returns,
 * writes or logs.
 */
#include "platform/sdl/qV_DesktopServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// HOME and XDG_CONFIG_HOME pointed at a scratch folder for the test's life.
class FakeHome {
  public:
    // An unset variable is saved as an empty string.
    FakeHome()
        : saved_(std::getenv("HOME") ? std::getenv("HOME") : ""),
          savedConfig_(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "") {
        setenv("HOME", dir.Path("home").c_str(), 1);
        // With this unset, the user-dirs file is found under the fake HOME's .config folder.
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(dir.Path("home"));
    }
    ~FakeHome() {
        setenv("HOME", saved_.c_str(), 1);
        // Only a non-empty saved value is put back.
        if (!savedConfig_.empty()) setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    }
    TestImages::TempDir dir;

  private:
    std::string saved_, savedConfig_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(PlatformDesktop, DocumentsFolderFollowsUserDirs) {
    FakeHome home;
    // With no user-dirs file the folder is HOME/Documents; once the file names another folder
    // through $HOME, that folder wins and the comment line is skipped.
    EXPECT_EQ(qV_Desktop::DocumentsFolder(), home.dir.Path("home") + "/Documents");
    home.dir.Write("home/.config/user-dirs.dirs",
                   std::string("# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    EXPECT_EQ(qV_Desktop::DocumentsFolder(), home.dir.Path("home") + "/Dokumente");
}

TEST(PlatformDesktop, CopyToDocumentsCopiesFilesAndFolders) {
    FakeHome home;
    home.dir.Write("src/pics/a.txt", std::string("A"));
    home.dir.Write("src/pics/deep/b.txt", std::string("B"));
    // An empty subfolder name gives an empty result and copies nothing.
    EXPECT_EQ(qV_Desktop::CopyToDocuments(home.dir.Path("src/pics/a.txt"), ""), "");
    const std::string file = qV_Desktop::CopyToDocuments(home.dir.Path("src/pics/a.txt"), "Game");
    EXPECT_EQ(file, home.dir.Path("home") + "/Documents/Game/a.txt");
    EXPECT_EQ(ReadAll(file), "A");
    // A source ending in a slash copies the folder itself, named after its last part, with
    // everything under it.
    const std::string folder = qV_Desktop::CopyToDocuments(home.dir.Path("src/pics/"), "Game");
    EXPECT_EQ(folder, home.dir.Path("home") + "/Documents/Game/pics");
    EXPECT_EQ(ReadAll(folder + "/deep/b.txt"), "B");
    LogCapture log;
    // A missing source returns an empty string and logs a warning.
    EXPECT_EQ(qV_Desktop::CopyToDocuments(home.dir.Path("src/none.txt"), "Game"), "");
    EXPECT_TRUE(log.Contains("Warning: could not copy"));
}

TEST(PlatformDesktop, ScreenSaverJoinsTheXScreenSaverProgramsOnce) {
    FakeHome home;
    LogCapture log;
    // With no .xscreensaver file yet, the call fails and says so in the log.
    EXPECT_FALSE(qV_Desktop::SetScreenSaver("/opt/quovix/quovix-saver --root"));
    EXPECT_TRUE(log.Contains("no XScreenSaver settings"));
    // The programs entry runs over several lines with backslash-newline continuations, in the form
    // XScreenSaver writes.
    home.dir.Write(
        "home/.xscreensaver",
        std::string(
            "timeout: 0:10:00\nprograms:\t\t\t\t\t\t      \\\n\t\t\t\t  maze -root\t\t    \\n\\\n\n"));
    EXPECT_TRUE(qV_Desktop::SetScreenSaver("/opt/quovix/quovix-saver --root"));
    EXPECT_TRUE(qV_Desktop::SetScreenSaver("/opt/quovix/quovix-saver --root"));
    const std::string text = ReadAll(home.dir.Path("home/.xscreensaver"));
    // The first and last match are at the same place only when the saver appears once, even after
    // two calls.
    EXPECT_EQ(text.find("quovix-saver"), text.rfind("quovix-saver"));
    // The new labelled entry goes before the existing maze entry.
    EXPECT_LT(text.find("\"Quovix\" /opt/quovix/quovix-saver --root"), text.find("maze -root"));
}
