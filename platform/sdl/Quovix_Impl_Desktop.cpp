/*
 * Moves game files to where the desktop can use them. Each path has its backslashes turned into
 * slashes and is checked to exist (a missing file returns silently), then
 * qV_Desktop::CopyToDocuments copies it under gameName. That copy is what gets set, and an empty
 * result logs a warning and sets nothing.
 */
#include "platform/sdl/Quovix_Impl.h"

#include "engine/core/Log.h"
#include "platform/sdl/qV_DesktopServices.h"

#include <algorithm>
#include <filesystem>

// The facade's desktop services: engine paths are relative to the game's
// folder (the current directory), copies go to the user's documents.

namespace {

std::string WithSlashes(std::string path) {
    // For example "art\bg.png" becomes "art/bg.png".
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool GameFileExists(const std::string& path) {
    // The error_code overload turns a failed check into "absent" instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

std::string Quovix_Impl::CopyToDocuments(const std::string& path) {
    return qV_Desktop::CopyToDocuments(WithSlashes(path), gameName);
}

void Quovix_Impl::SetWallpaper(const std::string& rawPath) {
    const std::string path = WithSlashes(rawPath);
    if (!GameFileExists(path)) return;
    const std::string copy = CopyToDocuments(path);
    if (copy.empty()) {
        Log("Warning: the wallpaper %s was not copied; nothing set", path.c_str());
        return;
    }
    qV_Desktop::SetWallpaper(copy);
}

void Quovix_Impl::SetScreenSaver(const std::string& rawPath) {
    const std::string path = WithSlashes(rawPath);
    if (!GameFileExists(path)) return;
    // For example "savers/orbit" gives folder "savers" and file "orbit"; with no slash the folder
    // is ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The whole folder is copied, so the saver's neighbouring files come along.
    const std::string copy = CopyToDocuments(folder);
    if (copy.empty()) {
        Log("Warning: the screen saver %s was not copied; nothing registered", path.c_str());
        return;
    }
    // XScreenSaver runs savers on its root window.
    qV_Desktop::SetScreenSaver(copy + "/" + file + " --root");
}

void Quovix_Impl::OpenURL(const std::string& url) {
    qV_Desktop::OpenURL(url);
}
