#include "app/qG_CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Action = qG_Options::Action;

struct ActionCase {
    std::vector<std::string> args;
    Action action;
};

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
    };
    for (const ActionCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        const qG_Options options = ParseCommandLine(c.args);
        EXPECT_EQ(options.action, c.action) << joined;
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << joined << ": " << options.error;
    }
}

TEST(CommandLineTest, DeveloperOptionValues) {
    const qG_Options options = ParseCommandLine({"/s", "--headless", "--frames", "120", "--fixed-dt=0.05",
                                                 "--windowed", "--size", "640x480", "--log-stderr"});
    ASSERT_EQ(options.action, Action::Run) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120);
    EXPECT_FLOAT_EQ(options.fixedDt, 0.05f);
    EXPECT_TRUE(options.windowed);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_TRUE(options.logStderr);

    const qG_Options defaults = ParseCommandLine({});
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.frames, 0);
    EXPECT_LT(defaults.fixedDt, 0.0f);
    EXPECT_EQ(defaults.width, 0);
}

TEST(CommandLineTest, ErrorsNameTheOffendingArgument) {
    EXPECT_EQ(ParseCommandLine({"--bogus"}).error, "unknown option '--bogus'");
    EXPECT_EQ(ParseCommandLine({"--size"}).error, "option '--size' needs a value");
    EXPECT_NE(ParseCommandLine({"--frames", "abc"}).error.find("'abc'"), std::string::npos);
}

} // namespace
