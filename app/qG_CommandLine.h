#pragma once

#include <string>
#include <vector>

// What the command line asks the program to do.
struct qG_Options {
    enum class Action { Run, Configure, Preview, Help, Version, Error };
    Action action = Action::Run;

    bool headless = false;  // SDL offscreen video, silent audio
    int frames = 0;         // quit after this many frames; 0: run until quit
    float fixedDt = -1.0f;  // > 0: every frame advances exactly this much
    bool windowed = false;
    int width = 0;          // 0: the application's choice
    int height = 0;
    bool logStderr = false;
    std::string error;      // what was wrong, for Action::Error
};

// Reads the arguments after the program name. The screen-saver switches "/c"
// (settings) and "/p" (preview) win over everything else, as the screen-saver
// host may pass further arguments with them; everything else must be known.
[[nodiscard]] qG_Options ParseCommandLine(const std::vector<std::string>& args);

// The text printed by --help.
std::string CommandLineUsage();
