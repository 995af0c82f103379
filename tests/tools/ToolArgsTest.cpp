#include "tools/common/ToolArgs.h"

#include <gmock/gmock.h>

namespace {

const ToolCommandLine kLine{
    .program = "tool",
    .usage = "Usage: tool [--size WxH] [--quiet] [-d] FILE [FILE]\n",
    .options = {{"--size", true}, {"--quiet"}, {"-d"}},
    .minOperands = 1,
    .maxOperands = 2,
};

} // namespace

// What the shared parser makes of a command line: the exit it asks for and
// its message, or the options and operands the tool goes on with.
TEST(ToolArgsTest, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;        // -1: the tool goes on
        std::string message; // the whole message, or for -1 the operands joined by "|"
    };
    const std::string hint = " (try 'tool --help')\n";
    const Case cases[] = {
        {{"a"}, -1, "a"},
        {{"a", "b"}, -1, "a|b"},
        {{"--help"}, 0, kLine.usage},
        {{"-h"}, 0, kLine.usage},
        // Help wins over missing operands, but not over an error before it.
        {{"a", "b", "c", "-h"}, 0, kLine.usage},
        {{"--bogus", "--help"}, 2, "tool: unknown option '--bogus'" + hint},
        {{"--help=1"}, 2, "tool: option '--help' takes no value" + hint},
        {{}, 2, kLine.usage},
        {{"a", "b", "c"}, 2, kLine.usage},
        {{"a", "-"}, 2, "tool: unknown option '-'" + hint},
        {{"-x", "a"}, 2, "tool: unknown option '-x'" + hint},
        {{"a", "--bogus=3"}, 2, "tool: unknown option '--bogus'" + hint},
        {{"a", "--quiet=1"}, 2, "tool: option '--quiet' takes no value" + hint},
        {{"a", "--size"}, 2, "tool: option '--size' needs a value" + hint},
        {{""}, 2, "tool: an argument is empty" + hint},
        // A value may start with "-"; after "--" everything is a name.
        {{"--size", "-1x2", "a"}, -1, "a"},
        {{"--", "-h", "--bogus"}, -1, "-h|--bogus"},
        {{"a", "--", "--"}, -1, "a|--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolArgs args = ParseToolArgs(kLine, c.args);
        EXPECT_EQ(args.done, c.exitCode >= 0);
        if (args.done) {
            EXPECT_EQ(args.exitCode, c.exitCode);
            EXPECT_EQ(args.message, c.message);
        } else {
            std::string joined;
            for (const std::string& operand : args.operands)
                joined += (joined.empty() ? "" : "|") + operand;
            EXPECT_EQ(joined, c.message);
        }
    }
}

TEST(ToolArgsTest, OptionValuesInOrderTheLastOneCounting) {
    const ToolArgs args = ParseToolArgs(kLine, {"--size", "1x1", "a", "-d", "--size=2x3"});
    ASSERT_FALSE(args.done) << args.message;
    EXPECT_EQ(args.Value("--size"), "2x3");
    EXPECT_TRUE(args.Has("-d"));
    EXPECT_FALSE(args.Has("--quiet"));
    EXPECT_EQ(args.Value("--quiet"), "");
    EXPECT_THAT(args.options,
                testing::ElementsAre(std::make_pair(std::string("--size"), std::string("1x1")),
                                     std::make_pair(std::string("-d"), std::string()),
                                     std::make_pair(std::string("--size"), std::string("2x3"))));
    EXPECT_THAT(args.operands, testing::ElementsAre("a"));
}
