/*
 * Turns the path a user gives into the folder that holds the game's "assets", whether they named
 * that folder, the assets folder itself or its data.pck, after expanding a leading "~". When
 * nothing fits, it returns a message naming the path as typed and as expanded instead of a folder.
 * qG_ChooseGameFolder checks in a fixed order: a file, then a missing path, then a folder
 * containing "assets", then an assets folder. qG_GameContentIn mounts the chosen folder in its own
 * file manager to see whether "assets/config.json" can be reached there.
 */
#include "app/qG_GameFolder.h"

#include "engine/fs/qV_FileManager.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kAssets[] = "assets";
constexpr char kArchive[] = "data.pck";
constexpr char kConfig[] = "config.json";

// The error_code overloads make unreadable or missing paths count as "not a folder" instead of
// throwing.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The folder itself, without a trailing separator ("games/x/" names "x").
fs::path WithoutTrailingSeparator(const std::string& path) {
    fs::path result(path);
    // "games/x/" has an empty filename and the parent "games/x", which is kept; a root path is
    // left as it is.
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

std::string Problem(const std::string& given, const std::string& expanded, const std::string& what) {
    // Given "~/g" expanded to "/home/u/g", the message reads "'~/g' (/home/u/g)"; when nothing was
    // expanded, only the quoted path appears.
    const std::string tried = given == expanded ? "'" + given + "'" : "'" + given + "' (" + expanded + ")";
    return "no game at " + tried + ": " + what +
           "; choose the folder that holds the game's assets folder, the assets folder itself or its "
           "data.pck";
}

} // namespace

std::string qG_ExpandHome(const std::string& path, const std::string& home) {
    if (home.empty() || path.empty() || path[0] != '~') return path;
    if (path.size() == 1) return home;
    if (path[1] != '/') return path; // "~user": not ours to guess
    // A trailing "/" on home is dropped so the joint has a single separator: "~/g" with "/home/u/"
    // gives "/home/u/g".
    return (home.back() == '/' ? home.substr(0, home.size() - 1) : home) + path.substr(1);
}

qG_GameFolderChoice qG_ChooseGameFolder(const std::string& given, const std::string& programFolder,
                                        const std::string& home) {
    qG_GameFolderChoice choice;
    if (given.empty()) {
        choice.folder = programFolder;
        if (programFolder.empty()) choice.problem = "the program's own folder cannot be found";
        return choice;
    }
    const std::string expanded = qG_ExpandHome(given, home);
    const fs::path path = WithoutTrailingSeparator(expanded);
    // The file case comes first: only ".../assets/data.pck" is accepted, and its game folder is
    // two levels up.
    if (IsFile(path)) {
        // The archive of a game: ".../assets/data.pck".
        if (path.filename() == kArchive && path.parent_path().filename() == kAssets) {
            choice.folder = path.parent_path().parent_path().string();
            return choice;
        }
        choice.problem = Problem(given, expanded,
                                 "a file other than a data.pck in a folder named " + std::string(kAssets));
        return choice;
    }
    if (!IsFolder(path)) {
        choice.problem = Problem(given, expanded, "no such folder or file");
        return choice;
    }
    // A folder that contains "assets" wins before the check for being an assets folder itself.
    if (IsFolder(path / kAssets)) {
        choice.folder = path.string();
        return choice;
    }
    // The assets folder itself.
    if (path.filename() == kAssets && (IsFile(path / kConfig) || IsFile(path / kArchive))) {
        choice.folder = path.parent_path().string();
        // A relative "assets" has an empty parent, so the current folder "." is used.
        if (choice.folder.empty()) choice.folder = ".";
        return choice;
    }
    choice.problem = Problem(given, expanded, "it holds no assets folder");
    return choice;
}

bool qG_GameContentIn(const std::string& folder) {
    // A local file manager, separate from the engine's, so this check mounts nothing into the
    // running game.
    qV_FileManager files;
    files.SetQuiet(true);
    files.Mount(folder);
    return files.Exists("assets/config.json");
}
