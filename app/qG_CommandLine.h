#pragma once

#include <string>
#include <vector>

// What the command line asks the program to do.
struct qG_Options {
    static constexpr int kDefaultFps = 60;
    static constexpr int kMinFps = 1;
    static constexpr int kMaxFps = 240;

    enum class Action { Run, Configure, Preview, Help, Version, Error };
    Action action = Action::Run;

    bool headless = false; // SDL offscreen video, silent audio
    int frames = 0;        // quit after this many frames; 0: run until quit
    int fps = kDefaultFps; // frames per second the loop aims for
    bool showFps = false;  // draw the measured frame rate in a corner
    bool mute = false;     // no sound output at all
    // Seed of the random generator; unset: a new one at every start.
    bool hasSeed = false;
    unsigned seed = 0;
    float fixedDt = -1.0f; // > 0: every frame advances exactly this much
    bool windowed = false;
    int width = 0; // 0: the application's choice
    int height = 0;
    bool logStderr = false;
    bool profile = false;       // print the frame-time profile at exit
    bool unpaced = false;       // run each frame without waiting for its time
    bool partialRedraw = false; // draw frames again only where they changed
    // Draw into this existing X11 window (XScreenSaver, XSecureLock); 0: none.
    unsigned long windowId = 0;
    bool root = false;      // draw on the root window of the screen
    std::string gameDir;    // folder holding "assets"; empty: the program's folder
    std::string screenshot; // write the last frame here (PNG or JPEG by extension)
    std::string error;      // what was wrong, for Action::Error
    // Safety limits the user sets (0: the default); a game may only lower them.
    double scriptTimeLimit = 0.0;  // seconds
    size_t contentMemoryLimit = 0; // bytes
    bool dev = false;              // debugging globals for game scripts
};

// Reads the arguments after the program name. The screen-saver switches "/c"
// (settings) and "/p" (preview) win over everything else, as the screen-saver
// host may pass further arguments with them; everything else must be known.
// `hostWindow` is the value of XSCREENSAVER_WINDOW (or null): the window a
// saver host asks its savers to draw into; an explicit option wins over it.
[[nodiscard]] qG_Options ParseCommandLine(const std::vector<std::string>& args,
                                          const char* hostWindow = nullptr);

// The text printed by --help.
std::string CommandLineUsage();
