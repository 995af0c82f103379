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

// The demo scene a program name asks for, so that each scene can be a saver
// of its own for XScreenSaver and XSecureLock, which tell savers apart by
// program name: "quovix-harbour" and "saver_quovix_harbour" (links to the
// program) name "harbour"; "quovix-saver", "saver_quovix" and every other
// name none (""). Only letters, digits and "_" make a scene name.
std::string qG_SceneOfProgramName(const std::string& programPath);
// Where a scene lies beside the program: programFolder/scenes/SCENE; the
// program folder itself for none.
std::string qG_SceneFolder(const std::string& programFolder, const std::string& scene);

// "~/x" with the home folder in front; other paths unchanged.
std::string qG_ExpandHome(const std::string& path, const std::string& home);

// Whether the folder holds playable content: "assets/config.json" in one of
// the file providers the engine would mount there (the folder or its
// "assets/data.pck").
bool qG_GameContentIn(const std::string& folder);
