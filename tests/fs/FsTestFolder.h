#pragma once

#include "engine/fs/qV_FileManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// A game folder and a per-user data folder inside one temp folder, and a
// file manager mounted over them with the save names "Pub" / "Game".
class FsTest : public testing::Test {
  protected:
    TempFolder temp;
    ScopedEnv xdg{"XDG_DATA_HOME", (temp.Path() / "xdg").string()};
    std::filesystem::path gameFolder = temp.Path() / "game";
    std::filesystem::path saveFolder = temp.Path() / "xdg" / "Pub" / "Game";

    // Mounting happens per test, after the test has placed its files.
    std::unique_ptr<qV_FileManager> Mount(const std::string& publisher = "Pub",
                                          const std::string& game = "Game") {
        std::filesystem::create_directories(gameFolder);
        auto fm = std::make_unique<qV_FileManager>();
        fm->SetSaveNames(publisher, game);
        fm->Mount(gameFolder.string());
        return fm;
    }
    std::filesystem::path WriteAsset(const std::string& relative, const std::string& content) {
        return temp.Write("game/" + relative, content);
    }
};
