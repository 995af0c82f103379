/*
 * Turns the arguments after the program name into a qG_Options and stops at the first problem with
 * an Error result that carries a message. ParseCommandLine first scans every argument for the "/c"
 * switch, which hands the whole list to ParseSettingsCommandLine, and then for "/p", which returns
 * at once. Otherwise it walks the arguments in order: it gives five single-dash host names a
 * second dash, splits "--name=value", decides whether the option takes the next argument, and
 * passes the value to a small parser that must consume all of it. A game named without an option
 * is settled against --game-dir at the end, and the host window from the environment fills in only
 * when no --window-id was given.
 */
#include "app/qG_CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Upper bound for each side of --size: "16384x16384" is accepted, "16385x10" is refused.
constexpr int kMaxWindowSide = 16384;

// "/x", "-x", either case, optionally followed by ":value" (a Windows host
// passes "/c:1234" with the parent window).
bool IsSwitch(const std::string& arg, char letter) {
    // A lone "-" or "/" is refused, and so is "--c", since its second character is a dash.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
    const char c = arg[1];
    // letter - 'a' + 'A' gives the upper case, so callers pass the lower-case letter: 'c' matches
    // "-c" and "/C". After the letter only the end of the text or a ':' may follow, so "-cx" is
    // refused.
    if (c != letter && c != letter - 'a' + 'A') return false;
    return arg.size() == 2 || arg[2] == ':';
}

// from_chars takes an optional minus but no plus and no blanks. The whole text must be consumed,
// so "12a" fails, and empty text or a number out of int range fails through ec.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The empty check is needed: strtof on "" leaves end at the start, which is also the end of the
// text, and the value would pass as 0. Forms such as "1e-3" are accepted; inf and nan are refused.
bool ParseSeconds(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Splits at the first 'x' or 'X': "1024x768" gives 1024 and 768. "x768" fails on the empty width,
// and "0x5" fails the positive check.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 &&
           height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

// Window ids come in decimal or, as XScreenSaver writes them, in hex.
bool ParseWindowId(const std::string& text, unsigned long& out) {
    // Base 0 lets strtoul read "0x1a" as hex, a leading 0 as octal and anything else as decimal. A
    // leading sign is refused because strtoul would accept "-1" by negating it into a huge value.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    // errno is cleared so that an ERANGE seen afterwards comes from this call alone.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Zero is refused because qG_Options uses windowId 0 for no window.
    if (errno != 0 || end != text.c_str() + text.size() || value == 0) return false;
    out = value;
    return true;
}

// XScreenSaver's hacks take "--delay N", microseconds between frames.
bool DelayToFps(const std::string& text, int& fps) {
    // Converts a frame delay to a rate: 16666 gives 1e6/16666 = 60.002, rounded to 60. 0 gives
    // kMaxFps (240), 100 gives 10000, clamped to 240, and 3000000 gives 0.33, rounded to 0 and
    // clamped to kMinFps (1).
    int delay = 0;
    if (!ParseInt(text, delay) || delay < 0) return false;
    const long rate = delay == 0 ? qG_Options::kMaxFps : std::lround(1e6 / static_cast<double>(delay));
    fps = static_cast<int>(std::clamp<long>(rate, qG_Options::kMinFps, qG_Options::kMaxFps));
    return true;
}

// "--fps" alone shows the frame rate (XScreenSaver's meaning); followed by
// a number ("60", "-5", "30.5") it sets the rate.
bool LooksLikeNumber(const std::string& text) {
    // Skips one leading '-', '+' or '.' and then needs a digit: "60", "-5" and ".5" qualify, while
    // "-x", "--mute", "+.5" and "" do not.
    const size_t digit = !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == '.') ? 1 : 0;
    return text.size() > digit && std::isdigit(static_cast<unsigned char>(text[digit]));
}

// Seconds up to a day: the limits of one script call.
bool ParseTimeLimit(const std::string& text, double& out) {
    // The range is more than 0 and at most 86400 seconds; writing !(seconds > 0) also refuses a
    // NaN.
    float seconds = 0.0f;
    if (!ParseSeconds(text, seconds) || !(seconds > 0.0f) || seconds > 86400.0f) return false;
    out = static_cast<double>(seconds);
    return true;
}

// Bytes, with an optional K, M or G (binary); from 1 MiB to 1 TiB.
bool ParseBytes(const std::string& text, size_t& out) {
    // The unsigned from_chars refuses a leading minus. At most one suffix letter may follow the
    // digits, so "2GB" and "2 G" fail.
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr == text.data()) return false;
    int shift = 0;
    if (ptr != end) {
        switch (*ptr++) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            return false;
        }
        if (ptr != end) return false;
    }
    constexpr uint64_t kMax = uint64_t{1} << 40;
    // The limit is compared before shifting so the shift cannot overflow: for G, kMax >> 30 is
    // 1024, so "1024G" (exactly 2^40) passes and "1025G" fails.
    if (value > (kMax >> shift)) return false;
    value <<= shift;
    // The lower bound applies after scaling: "1M" and "1048576" pass, "1023K" fails.
    if (value < (uint64_t{1} << 20)) return false;
    out = static_cast<size_t>(value);
    return true;
}

// Every other field keeps its default; callers only read action and error.
qG_Options Fail(std::string message) {
    qG_Options options;
    options.action = qG_Options::Action::Error;
    options.error = std::move(message);
    return options;
}

// A game named without an option, as "love ." takes it: what exists, or
// reads as a path ("./game", "mygame/", "data.pck"). Windows hosts' switches
// ("/s", "/x") and stray words stay refused.
bool IsGamePath(const std::string& arg) {
    // The Windows switches are refused before the existence check, so "/s" is never taken as a
    // game even if such a path exists. The error_code overload keeps a failed check from throwing.
    if (arg.empty() || arg[0] == '-') return false;
    if (IsSwitch(arg, 's') || IsSwitch(arg, 'c') || IsSwitch(arg, 'p')) return false;
    std::error_code error;
    if (std::filesystem::exists(arg, error)) return true;
    // An absolute path needs a second slash, so a one-letter switch such as "/x" is not a game
    // unless it exists, while "/home/me/game" is.
    if (arg[0] == '/') return arg.find('/', 1) != std::string::npos;
    // Any slash or dot makes a path: "game.pck" and "./g" qualify, a bare word such as "game" does
    // not unless it exists.
    return arg.find_first_of("/.") != std::string::npos;
}

// "/c" takes only the game from the rest (hosts may pass anything else
// with it): the settings text is the game's own.
qG_Options ParseSettingsCommandLine(const std::vector<std::string>& args) {
    // Unknown arguments are ignored here. A positional game is taken only while gameDir is still
    // empty, but a later --game-dir overwrites it. A trailing "--game-dir" with no value falls
    // through every branch and is ignored; 11 is the length of "--game-dir=".
    qG_Options options;
    options.action = qG_Options::Action::Configure;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game-dir" && i + 1 < args.size())
            options.gameDir = args[++i];
        else if (arg.rfind("--game-dir=", 0) == 0)
            options.gameDir = arg.substr(11);
        else if (IsGamePath(arg) && options.gameDir.empty())
            options.gameDir = arg;
    }
    return options;
}

} // namespace

qG_Options ParseCommandLine(const std::vector<std::string>& args, const char* hostWindow) {
    qG_Options options;
    // This runs over all arguments before the "/p" scan, so "/p /c" configures.
    for (const std::string& arg : args)
        if (IsSwitch(arg, 'c')) return ParseSettingsCommandLine(args);
    // Preview returns default options with nothing else parsed, so other arguments, even unknown
    // ones, cannot cause an error.
    for (const std::string& arg : args) {
        if (IsSwitch(arg, 'p')) {
            options.action = qG_Options::Action::Preview;
            return options;
        }
    }

    std::string positional; // the game named without --game-dir
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--name value" or "--name=value"; the options XScreenSaver passes
        // also come with one dash.
        std::string name = arg;
        // Only these five exact single-dash spellings are normalised; a form such as "-fps=30" is
        // not matched and ends up unknown.
        if (arg == "-window-id" || arg == "-root" || arg == "-window" || arg == "-fps" || arg == "-delay")
            name = "-" + arg;
        std::string value;
        bool hasValue = false;
        // The split looks at arg, so only true double-dash arguments can carry "=value".
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        }
        // "--fps" is the display switch unless it has an inline value or the next argument looks
        // numeric: "--fps 30" sets the rate, "--fps --mute" and a trailing "--fps" show the
        // counter.
        const bool fpsSwitch =
            name == "--fps" && !hasValue && (i + 1 >= args.size() || !LooksLikeNumber(args[i + 1]));
        // An option that takes a value consumes the next argument whatever it is: "--seed --mute"
        // makes "--mute" the seed, and the seed parse then fails.
        const bool takesValue = name == "--frames" || (name == "--fps" && !fpsSwitch) ||
                                name == "--fixed-dt" || name == "--size" || name == "--window-id" ||
                                name == "--game-dir" || name == "--screenshot" || name == "--delay" ||
                                name == "--seed" || name == "--script-time-limit" ||
                                name == "--content-memory-limit";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return Fail("option '" + name + "' needs a value");
            value = args[++i];
        } else if (!takesValue && hasValue) {
            return Fail("option '" + name + "' takes no value");
        }

        // Tested on arg, not name, so "/s", "-S" and "/s:123" are all accepted and change nothing.
        if (IsSwitch(arg, 's')) {
            // Run the saver: the default.
        } else if (name == "--help" || name == "-h") {
            options.action = qG_Options::Action::Help;
            return options;
        } else if (name == "--version") {
            options.action = qG_Options::Action::Version;
            return options;
        } else if (name == "--headless") {
            options.headless = true;
        } else if (name == "--windowed" || name == "--window") {
            options.windowed = true;
        } else if (name == "--root") {
            options.root = true;
        } else if (name == "--window-id") {
            if (!ParseWindowId(value, options.windowId))
                return Fail("invalid value '" + value + "' for --window-id (expected an X11 window id)");
        } else if (name == "--game-dir") {
            if (value.empty()) return Fail("option '--game-dir' needs a folder");
            options.gameDir = value;
        } else if (name == "--screenshot") {
            if (value.empty()) return Fail("option '--screenshot' needs a file name");
            options.screenshot = value;
        } else if (name == "--log-stderr") {
            options.logStderr = true;
        } else if (name == "--profile") {
            options.profile = true;
        } else if (name == "--unpaced") {
            options.unpaced = true;
        } else if (name == "--partial-redraw") {
            options.partialRedraw = true;
        } else if (name == "--dev") {
            // After --dev, the next argument is taken as the game only if it reads as a game path
            // and no game has been named yet; otherwise it is handled as a normal argument in the
            // next pass.
            options.dev = true;
            // "--dev GAME": the game may follow directly.
            if (i + 1 < args.size() && IsGamePath(args[i + 1]) && positional.empty()) positional = args[++i];
        } else if (name == "--script-time-limit") {
            if (!ParseTimeLimit(value, options.scriptTimeLimit))
                return Fail("invalid value '" + value +
                            "' for --script-time-limit (expected seconds, more than 0 and at most 86400)");
        } else if (name == "--content-memory-limit") {
            if (!ParseBytes(value, options.contentMemoryLimit))
                return Fail("invalid value '" + value +
                            "' for --content-memory-limit (expected bytes from 1M to 1024G, e.g. 2G)");
        } else if (name == "--frames") {
            if (!ParseInt(value, options.frames) || options.frames < 1)
                return Fail("invalid value '" + value +
                            "' for --frames (expected a whole number, at least 1)");
        } else if (name == "--fps" && fpsSwitch) {
            options.showFps = true;
        } else if (name == "--fps") {
            if (!ParseInt(value, options.fps) || options.fps < qG_Options::kMinFps ||
                options.fps > qG_Options::kMaxFps)
                return Fail("invalid value '" + value + "' for --fps (expected a whole number from " +
                            std::to_string(qG_Options::kMinFps) + " to " +
                            std::to_string(qG_Options::kMaxFps) + ")");
        } else if (name == "--delay") {
            if (!DelayToFps(value, options.fps))
                return Fail("invalid value '" + value +
                            "' for --delay (expected microseconds between frames, 0 or more)");
        } else if (name == "--mute") {
            options.mute = true;
        } else if (name == "--seed") {
            // Parsed as int, so the largest seed is INT_MAX, even though the field is unsigned.
            int seed = 0;
            if (!ParseInt(value, seed) || seed < 0)
                return Fail("invalid value '" + value + "' for --seed (expected a whole number, 0 or more)");
            options.hasSeed = true;
            options.seed = static_cast<unsigned>(seed);
        } else if (name == "--fixed-dt") {
            // fixedDt may already be written when the check fails, but the Error result discards
            // it.
            if (!ParseSeconds(value, options.fixedDt) || options.fixedDt <= 0.0f)
                return Fail("invalid value '" + value + "' for --fixed-dt (expected seconds greater than 0)");
        } else if (name == "--size") {
            if (!ParseSize(value, options.width, options.height))
                return Fail("invalid value '" + value +
                            "' for --size (expected WIDTHxHEIGHT, e.g. 1024x768)");
        } else if (IsGamePath(arg) && !hasValue) {
            if (!positional.empty()) return Fail("two games named: '" + positional + "' and '" + arg + "'");
            positional = arg;
        } else {
            // The extra hint is added only to words without a leading dash, e.g. "unknown option
            // 'game' (nor an existing game folder)".
            return Fail("unknown option '" + arg + "'" +
                        (arg[0] == '-' ? std::string() : " (nor an existing game folder)"));
        }
    }
    // A game named both positionally (including through "--dev GAME") and with --game-dir is
    // refused, whichever came first.
    if (!positional.empty()) {
        if (!options.gameDir.empty())
            return Fail("the game is named twice: '" + positional + "' and --game-dir '" + options.gameDir +
                        "'");
        options.gameDir = positional;
    }
    // XScreenSaver starts its savers with "--root" and names its own window,
    // the virtual root, in the environment; XSecureLock only sets the latter.
    if (options.windowId == 0 && hostWindow && *hostWindow && !ParseWindowId(hostWindow, options.windowId))
        return Fail(std::string("invalid XSCREENSAVER_WINDOW '") + hostWindow +
                    "' (expected an X11 window id)");
    return options;
}

// The ranges in this text repeat the checks above (1 to 240 from kMinFps and kMaxFps, 1M to 1024G
// from ParseBytes), so changing a limit there means changing it here too.
std::string CommandLineUsage() {
    return "Usage: quovix-saver [options] [GAME]\n"
           "\n"
           "GAME is the game to run: its folder (holding assets/), the assets folder or\n"
           "its data.pck; without it the demo next to the program runs. --dev GAME runs\n"
           "it in a window for its author (see --dev below).\n"
           "\n"
           "Screen-saver switches:\n"
           "  /s, -s            run the screen saver (the default)\n"
           "  /c, -c            settings: show the settings text and exit\n"
           "  /p, -p            preview: exit at once\n"
           "\n"
           "Saver hosts (XScreenSaver, XSecureLock):\n"
           "  --window-id ID    draw into the existing X11 window ID (also -window-id;\n"
           "                    the environment variable XSCREENSAVER_WINDOW does the same)\n"
           "  --root            draw on the root window (also -root)\n"
           "  --fps N           frames per second, 1 to 240 (default 60); fewer cost\n"
           "                    proportionally less power\n"
           "  --delay N         microseconds between frames (XScreenSaver's way of\n"
           "                    giving the frame rate: 16666 is 60 per second)\n"
           "  --fps             without a number: show the frame rate in a corner (also -fps)\n"
           "  --mute            no sound\n"
           "\n"
           "Developer options:\n"
           "  --game-dir DIR    the game: the folder that holds assets/, the assets folder\n"
           "                    itself or its data.pck; ~/ is the home folder (default:\n"
           "                    the demo in the program's folder)\n"
           "  --headless        no display needed: offscreen video, silent audio\n"
           "  --frames N        quit after N frames\n"
           "  --fixed-dt S      advance every frame by exactly S seconds\n"
           "  --unpaced         run each frame as soon as the last one is done (with\n"
           "                    --fixed-dt: hours of saver time in minutes)\n"
           "  --windowed        run in a window instead of full screen\n"
           "  --size WxH        window size in pixels\n"
           "  --screenshot FILE write the last frame to FILE (.png or .jpg)\n"
           "  --seed N          start the random generator at N (default: a new seed at\n"
           "                    every start), for pictures that repeat exactly\n"
           "  --log-stderr      mirror every log line to stderr\n"
           "  --profile         print where frame time went (milliseconds per frame), the\n"
           "                    processor share and what moves in the scene at exit\n"
           "  --partial-redraw  draw a frame again only where it changed, where the window\n"
           "                    keeps its picture (headless, EGL; not GLX windows)\n"
           "  --dev             developer mode: a window, input reaches the scene and\n"
           "                    does not end the program, errors and warnings (misspelled\n"
           "                    properties, objects, kinds and string ids, callbacks that\n"
           "                    do not compile) show over the scene and go to\n"
           "                    quovix-dev.log in the game folder; scripts may use\n"
           "                    __breakpoint\n"
           "  --help            show this text\n"
           "  --version         show the version\n"
           "\n"
           "Safety limits (a game's config.json may lower them, never raise them):\n"
           "  --script-time-limit S\n"
           "                    seconds one script call may run (default 10, at most 86400)\n"
           "  --content-memory-limit BYTES\n"
           "                    memory for decoded content, e.g. 2G (default 512M)\n";
}
