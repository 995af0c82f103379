#pragma once

// Which folder holds the game the saver shows. Users name it in many ways:
// XScreenSaver's settings page writes paths under the home folder as "~/…"
// and its file chooser picks files, so the game's "assets" folder, the
// folder holding it and its "data.pck" all name the same game.

#include <string>

struct qG_GameFolderChoice {
    std::string folder;  // the folder that holds "assets"; empty when none fits
    std::string problem; // why nothing fits, naming the path tried
};

// `given` as typed ("" for the default, the demo in `programFolder`);
// `home` replaces a leading "~" ("~" alone, or "~/…").
[[nodiscard]] qG_GameFolderChoice
qG_ChooseGameFolder(const std::string& given, const std::string& programFolder, const std::string& home);

// "~/x" with the home folder in front; other paths unchanged.
std::string qG_ExpandHome(const std::string& path, const std::string& home);

// Whether the folder holds playable content: "assets/config.json" in one of
// the file providers the engine would mount there (the folder or its
// "assets/data.pck").
bool qG_GameContentIn(const std::string& folder);
