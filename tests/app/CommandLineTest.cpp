/*
 * Checks ParseCommandLine, which turns an argument list and an optional host-window string into a
 * qG_Options record. The record holds an action, an error text and the option values. Screen-saver
 * switches pick Run, Configure, Preview, Help, Version or Error, and the other options set
 * developer, frame-rate, host-window and safety-limit fields. Each case parses its own list, so
 * nothing carries over between cases. The first test expects each of its Error cases to have a
 * non-empty error text and every other action an empty one.
 */
#include "app/qG_CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Action = qG_Options::Action;

// An argument list with the action it should produce.
struct ActionCase {
    std::vector<std::string> args;
    Action action;
};

// /S is accepted like /s, and /c wins over /p. Because the switches are looked for first, a bad
// "--frames x" next to /p does not stop the Preview. Rejected values include zero, negative,
// overflowing or trailing-text numbers, a non-positive, NaN or infinite --fixed-dt, a --size not
// in WxH form or out of range, and "=value" on plain flags.
TEST(CommandLineTest, ScreenSaverSwitchesAndActions) {
    const std::vector<ActionCase> cases = {
        {{}, Action::Run},
        {{"/s"}, Action::Run},
        {{"-s"}, Action::Run},
        {{"/S"}, Action::Run},
        {{"/c"}, Action::Configure},
        {{"-c"}, Action::Configure},
        {{"/c:1234"}, Action::Configure},
        {{"/p", "5678"}, Action::Preview}, // the host passes the preview window
        {{"-p"}, Action::Preview},
        {{"/p", "/c"}, Action::Configure},          // settings win over preview
        {{"--frames", "x", "/p"}, Action::Preview}, // the switches are looked for first
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"/x"}, Action::Error},
        {{"/cx"}, Action::Error},
        {{"--bogus"}, Action::Error},
        {{"window"}, Action::Error},
        {{"--headless=1"}, Action::Error},
        {{"--unpaced=1"}, Action::Error},
        {{"--frames"}, Action::Error},
        {{"--frames", "0"}, Action::Error},
        {{"--frames", "-3"}, Action::Error},
        {{"--frames", "12abc"}, Action::Error},
        {{"--frames", "99999999999"}, Action::Error},
        {{"--fixed-dt", "0"}, Action::Error},
        {{"--fixed-dt", "nan"}, Action::Error},
        {{"--fixed-dt", "inf"}, Action::Error},
        {{"--fixed-dt", "0.1s"}, Action::Error},
        {{"--size", "800"}, Action::Error},
        {{"--size", "0x600"}, Action::Error},
        {{"--size", "800x-1"}, Action::Error},
        {{"--size", "99999x600"}, Action::Error},
        {{"--fps", "0"}, Action::Error},
        {{"--fps", "241"}, Action::Error},
        {{"--fps", "30.5"}, Action::Error},
        {{"--fps="}, Action::Error},
        {{"--delay"}, Action::Error},
        {{"--delay", "-1"}, Action::Error},
        {{"--delay", "fast"}, Action::Error},
        {{"--seed"}, Action::Error},
        {{"--seed", "-1"}, Action::Error},
        {{"--seed", "x"}, Action::Error},
        {{"--mute=1"}, Action::Error},
    };
    // The arguments are joined only to label failures; the error text must be empty exactly when
    // the action is not Error.
    for (const ActionCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        const qG_Options options = ParseCommandLine(c.args);
        EXPECT_EQ(options.action, c.action) << joined;
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << joined << ": " << options.error;
    }
}

// The frame rate defaults to 60 and takes whole numbers up to 240 in either spelling. A preceding
// --root does not disturb it, and 500 produces the range message.
TEST(CommandLineTest, FrameRateFromOneTo240SixtyByDefault) {
    EXPECT_EQ(ParseCommandLine({}).fps, 60);
    const struct {
        std::vector<std::string> args;
        int fps;
    } cases[] = {{{"--fps", "1"}, 1}, {{"--fps=240"}, 240}, {{"--root", "--fps", "24"}, 24}};
    for (const auto& c : cases) {
        const qG_Options options = ParseCommandLine(c.args);
        EXPECT_EQ(options.action, Action::Run) << options.error;
        EXPECT_EQ(options.fps, c.fps) << c.args.back();
    }
    const qG_Options bad = ParseCommandLine({"--fps", "500"});
    EXPECT_NE(bad.error.find("--fps (expected a whole number from 1 to 240)"), std::string::npos)
        << bad.error;
}

// XScreenSaver's GL hacks: "--fps" alone shows the frame rate, "--delay N"
// gives microseconds between frames. A number after "--fps" is its value.
TEST(CommandLineTest, XScreenSaverFrameRateSwitches) {
    // A bare --fps turns on showFps and keeps 60, while --fps followed by a number sets the rate
    // instead. --delay in microseconds gives 1,000,000 / delay, kept within 1 to 240: 20000 → 50,
    // 16666 → 60, 0 and 3000 → 240, 5000000 → 1, 40000 → 25. Of --fps and --delay, the later one
    // wins.
    const struct {
        std::vector<std::string> args;
        bool showFps;
        int fps;
    } cases[] = {
        {{"--fps"}, true, 60},
        {{"-fps"}, true, 60},
        {{"--root", "--fps"}, true, 60},
        {{"--fps", "--root"}, true, 60},
        {{"--fps", "30"}, false, 30},
        {{"--fps", "--fps", "30"}, true, 30},
        {{"--delay", "20000"}, false, 50},
        {{"-delay", "16666"}, false, 60},
        {{"--delay=0"}, false, 240},
        {{"--delay", "3000"}, false, 240}, // faster than the fastest rate
        {{"--delay", "5000000"}, false, 1},
        {{"--fps", "24", "--delay", "40000"}, false, 25}, // the last one wins
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        const qG_Options options = ParseCommandLine(c.args);
        ASSERT_EQ(options.action, Action::Run) << joined << ": " << options.error;
        EXPECT_EQ(options.showFps, c.showFps) << joined;
        EXPECT_EQ(options.fps, c.fps) << joined;
    }
    // A number after "--fps" is its value, checked as one.
    EXPECT_NE(ParseCommandLine({"--fps", "0"}).error.find("--fps (expected a whole number"),
              std::string::npos);
    // "-5" after --fps is taken as its value rather than an option, and the error quotes it.
    EXPECT_NE(ParseCommandLine({"--fps", "-5"}).error.find("'-5'"), std::string::npos);
}

// hasSeed tells an explicit seed of 0 apart from having no seed at all.
TEST(CommandLineTest, MuteAndSeed) {
    const qG_Options defaults = ParseCommandLine({});
    EXPECT_FALSE(defaults.mute);
    EXPECT_FALSE(defaults.hasSeed);
    const qG_Options options = ParseCommandLine({"--mute", "--seed", "0"});
    ASSERT_EQ(options.action, Action::Run) << options.error;
    EXPECT_TRUE(options.mute);
    EXPECT_TRUE(options.hasSeed);
    EXPECT_EQ(options.seed, 0u);
    EXPECT_EQ(ParseCommandLine({"--seed=4000000"}).seed, 4000000u);
}

// One list sets every developer option at once. Without arguments the test expects zero frames and
// width, a negative fixedDt and all flags off.
TEST(CommandLineTest, DeveloperOptionValues) {
    const qG_Options options =
        ParseCommandLine({"/s", "--headless", "--frames", "120", "--fixed-dt=0.05", "--windowed", "--size",
                          "640x480", "--log-stderr", "--profile", "--unpaced", "--partial-redraw"});
    ASSERT_EQ(options.action, Action::Run) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120);
    EXPECT_FLOAT_EQ(options.fixedDt, 0.05f);
    EXPECT_TRUE(options.windowed);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_TRUE(options.logStderr);
    EXPECT_TRUE(options.profile);
    EXPECT_TRUE(options.unpaced);
    EXPECT_TRUE(options.partialRedraw);

    const qG_Options defaults = ParseCommandLine({});
    EXPECT_FALSE(defaults.headless);
    EXPECT_FALSE(defaults.profile);
    EXPECT_FALSE(defaults.unpaced);
    EXPECT_FALSE(defaults.partialRedraw);
    EXPECT_EQ(defaults.frames, 0);
    EXPECT_LT(defaults.fixedDt, 0.0f);
    EXPECT_EQ(defaults.width, 0);
}

// Unknown options and missing values get these exact error texts; a bad number is quoted in its
// message.
TEST(CommandLineTest, ErrorsNameTheOffendingArgument) {
    EXPECT_EQ(ParseCommandLine({"--bogus"}).error, "unknown option '--bogus'");
    EXPECT_EQ(ParseCommandLine({"--size"}).error, "option '--size' needs a value");
    EXPECT_NE(ParseCommandLine({"--frames", "abc"}).error.find("'abc'"), std::string::npos);
}

} // namespace

namespace {

// Window ids are read as hex with 0x or as decimal, in any spelling. The host-window string is
// parsed the same way, and --root with a host window draws into that window. An explicit
// --window-id wins over the host's value.
TEST(CommandLineTest, SaverHostOptionsInBothSpellings) {
    struct Case {
        std::vector<std::string> args;
        const char* hostWindow;
        unsigned long windowId;
        bool root;
    };
    const std::vector<Case> cases = {
        {{"-window-id", "0x1a00007"}, nullptr, 0x1a00007ul, false},
        {{"--window-id", "1234"}, nullptr, 1234ul, false},
        {{"--window-id=0x20"}, nullptr, 0x20ul, false},
        {{"-root"}, nullptr, 0, true},
        {{"--root"}, nullptr, 0, true},
        // The host's window is the virtual root: --root draws into it.
        {{"--root"}, "0x3c00001", 0x3c00001ul, true},
        {{}, "52428801", 52428801ul, false},
        // An explicit window wins over the environment.
        {{"--window-id", "77"}, "0x3c00001", 77ul, false},
    };
    for (const Case& c : cases) {
        const qG_Options options = ParseCommandLine(c.args, c.hostWindow);
        ASSERT_EQ(options.action, Action::Run) << options.error;
        EXPECT_EQ(options.windowId, c.windowId);
        EXPECT_EQ(options.root, c.root);
    }
}

// The single-dash "-window" sets windowed. An empty path after --game-dir is an error.
TEST(CommandLineTest, PathOptionsAndBadWindowIds) {
    const qG_Options options =
        ParseCommandLine({"--game-dir", "/opt/demo", "--screenshot=/tmp/shot.png", "-window"});
    ASSERT_EQ(options.action, Action::Run) << options.error;
    EXPECT_EQ(options.gameDir, "/opt/demo");
    EXPECT_EQ(options.screenshot, "/tmp/shot.png");
    EXPECT_TRUE(options.windowed);

    // Every bad id is rejected after --window-id. The empty one is skipped for the host string,
    // because an empty host string counts as none and gives Run.
    for (const char* bad : {"", "0", "-5", "0xZZ", "12ab", "99999999999999999999999"}) {
        EXPECT_EQ(ParseCommandLine({"--window-id", bad}).action, Action::Error) << bad;
        if (*bad) {
            EXPECT_EQ(ParseCommandLine({}, bad).action, Action::Error) << bad;
        }
    }
    EXPECT_EQ(ParseCommandLine({"--game-dir"}).action, Action::Error);
    EXPECT_EQ(ParseCommandLine({"--game-dir="}).action, Action::Error);
    EXPECT_EQ(ParseCommandLine({}, "").action, Action::Run);
}

} // namespace

namespace {

// Only the user raises the safety limits; a game may lower them.
TEST(CommandLineTest, SafetyLimitsAndTheDeveloperSwitch) {
    // Both limits default to 0. The time limit must lie above 0 and at most 86400 seconds. Memory
    // takes plain bytes or k, M or G as powers of 1024, so 4096k = 4 MiB and 768M = 768 << 20.
    // 1000 bytes, 2T, 2049G, negatives and fractions are refused.
    const struct {
        std::vector<std::string> args;
        double seconds;
        size_t bytes;
    } cases[] = {
        {{}, 0.0, 0},
        {{"--script-time-limit", "30"}, 30.0, 0},
        {{"--script-time-limit=0.5"}, 0.5, 0},
        {{"--content-memory-limit", "2G"}, 0.0, size_t{2} << 30},
        {{"--content-memory-limit=768M"}, 0.0, size_t{768} << 20},
        {{"--content-memory-limit", "1048576"}, 0.0, size_t{1} << 20},
        {{"--content-memory-limit", "4096k", "--script-time-limit", "86400"}, 86400.0, size_t{4} << 20},
    };
    for (const auto& c : cases) {
        const qG_Options options = ParseCommandLine(c.args);
        ASSERT_EQ(options.action, Action::Run) << options.error;
        EXPECT_DOUBLE_EQ(options.scriptTimeLimit, c.seconds);
        EXPECT_EQ(options.contentMemoryLimit, c.bytes);
        EXPECT_FALSE(options.dev);
    }
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--script-time-limit", "0"},
             {"--script-time-limit", "-2"},
             {"--script-time-limit", "86401"},
             {"--script-time-limit", "nan"},
             {"--script-time-limit"},
             {"--content-memory-limit", "1000"},
             {"--content-memory-limit", "2T"},
             {"--content-memory-limit", "2049G"},
             {"--content-memory-limit", "-1G"},
             {"--content-memory-limit", "1.5G"},
             {"--dev=1"},
         }) {
        const qG_Options options = ParseCommandLine(bad);
        EXPECT_EQ(options.action, Action::Error) << bad[0];
        // Each refused value must appear in single quotes in the error text.
        if (bad.size() > 1) {
            EXPECT_NE(options.error.find("'" + bad[1] + "'"), std::string::npos) << options.error;
        }
    }
    EXPECT_TRUE(ParseCommandLine({"--dev"}).dev);
    // The usage text must list each safety option with its value name, as well as --dev.
    const std::string usage = CommandLineUsage();
    for (const char* option : {"--script-time-limit S", "--content-memory-limit BYTES", "--dev"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
