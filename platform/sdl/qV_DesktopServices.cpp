/*
 * Finds the user's documents folder from the XDG user-dirs file, copies files into a per-game
 * folder there, and drives desktop facilities through external programs. RunProgram is the common
 * path and never uses a shell: SetWallpaper runs gsettings and waits for its exit status, while
 * OpenURL starts xdg-open without waiting. SetScreenSaver edits the XScreenSaver settings file in
 * place instead. Failures log a warning and return false, or an empty path.
 */
#include "platform/sdl/qV_DesktopServices.h"

#include "engine/core/Log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace qV_Desktop {

namespace {

// An unset HOME gives an empty string, so DocumentsFolder's fallback then becomes "/Documents".
std::string Home() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

} // namespace

std::string DocumentsFolder() {
    const std::string home = Home();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string dirsFile =
        (configHome && *configHome ? std::string(configHome) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirsFile);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // rfind at position 0 is a prefix test, so only lines that begin with the key count.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Example: "\"$HOME/Docs\"" loses its quotes and becomes home + "/Docs".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A value that is still not absolute is skipped, and any later matching line is tried.
        if (!value.empty() && value.front() == '/') return value;
    }
    return home + "/Documents";
}

std::string CopyToDocuments(const std::string& sourcePath, const std::string& gameName) {
    if (gameName.empty()) return {};
    std::error_code ec;
    const fs::path target = fs::path(DocumentsFolder()) / gameName;
    // The error from this call is not checked here; fs::copy clears or sets ec again, so only the
    // copy decides the result.
    fs::create_directories(target, ec);
    fs::path source(sourcePath);
    while (!source.empty() && !source.has_filename())
        source = source.parent_path(); // "dir/" -> "dir"
    const fs::path copy = target / source.filename();
    // recursive copies whole folders; overwrite_existing replaces files from an earlier copy.
    fs::copy(source, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Log("Warning: could not copy %s to %s: %s", sourcePath.c_str(), copy.string().c_str(),
            ec.message().c_str());
        return {};
    }
    return copy.string();
}

bool RunProgram(const std::string& program, const std::initializer_list<std::string>& args, bool wait) {
    // argv[0] is the program itself. The strings live in `owned` so the char pointers stay valid
    // through the spawn.
    std::vector<std::string> owned{program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH. Nonzero means the program could not be started, for example when
    // it is not installed.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Without waiting, true means only that the program started.
    if (!wait) return true;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    // Only a normal exit with status 0 counts; a program ended by a signal fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SetWallpaper(const std::string& imagePath) {
    std::error_code ec;
    // gsettings takes a file URI, so a relative path is made absolute against the current folder
    // first.
    const std::string uri = "file://" + fs::absolute(imagePath, ec).string();
    const bool ok =
        RunProgram("gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}, true);
    if (!ok) {
        Log("Warning: setting the wallpaper is not supported on this desktop");
        return false;
    }
    // Newer desktops keep a separate picture for the dark style.
    RunProgram("gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}, true);
    return true;
}

bool SetScreenSaver(const std::string& command) {
    const std::string file = Home() + "/.xscreensaver";
    std::ifstream in(file);
    if (!in) {
        Log("Warning: no XScreenSaver settings (%s); the screen saver was not registered", file.c_str());
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    in.close();
    // A plain substring search: any occurrence of the command counts as already registered, and
    // the file is left untouched.
    if (text.find(command) != std::string::npos) return true;
    // The leading newline means the key must start a line other than the first.
    const size_t programs = text.find("\nprograms:");
    if (programs == std::string::npos) {
        Log("Warning: the XScreenSaver settings have no programs list; the screen saver was not registered");
        return false;
    }
    const size_t lineEnd = text.find('\n', programs + 1);
    const std::string entry = "\t\t\t\t  \"Quovix\" " + command + "\t\t    \\n\\\n";
    // The entry goes right after the "programs:" line, as the list's first program, ending in the
    // \n and backslash continuation of the file's multi-line values. With no newline after that
    // line, it is appended at the end.
    text.insert(lineEnd == std::string::npos ? text.size() : lineEnd + 1, entry);
    // The whole file is rewritten from the edited text.
    std::ofstream out(file, std::ios::trunc);
    out << text;
    if (!out) {
        Log("Warning: could not write %s", file.c_str());
        return false;
    }
    return true;
}

bool OpenURL(const std::string& url) {
    // RunProgram does not wait here, so a false result means xdg-open could not be started.
    if (!RunProgram("xdg-open", {url}, false)) {
        Log("Warning: could not open %s (xdg-open is not available)", url.c_str());
        return false;
    }
    return true;
}

} // namespace qV_Desktop
