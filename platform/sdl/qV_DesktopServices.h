#pragma once

#include <initializer_list>
#include <string>

// Desktop services of the facade on a Linux desktop. Each is best effort and
// logs one line when the desktop lacks the facility.
namespace qV_Desktop {

// The user's documents folder: XDG_DOCUMENTS_DIR from the user-dirs file,
// else ~/Documents.
std::string DocumentsFolder();

// Copies the file or folder at sourcePath (relative to the current folder)
// into documents/gameName; returns the copy's path, empty when gameName is
// empty or the copy failed.
std::string CopyToDocuments(const std::string& sourcePath, const std::string& gameName);

// Sets the picture at imagePath (a path of the operating system) as the
// desktop background through gsettings.
bool SetWallpaper(const std::string& imagePath);

// Adds command to the user's XScreenSaver programs list (~/.xscreensaver)
// unless it is there already.
bool SetScreenSaver(const std::string& command);

// Opens the address with the desktop's handler (xdg-open), never through a shell.
bool OpenURL(const std::string& url);

// Runs a program with arguments (no shell) and waits; true on exit status 0.
bool RunProgram(const std::string& program, const std::initializer_list<std::string>& args, bool wait);

} // namespace qV_Desktop
