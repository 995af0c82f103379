// The command line the tools in tools/ share: the input is split at zero
// bytes into arguments and parsed against a tool with options with and
// without values and one or two names.

#include "fuzz/FuzzArgs.h"
#include "tools/common/ToolArgs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ToolCommandLine kLine{
        .program = "tool",
        .usage = "Usage: tool [--size WxH] [--zalpha] [-d] NAME [NAME]\n",
        .options = {{"--size", true}, {"--zalpha"}, {"-d"}},
        .minOperands = 1,
        .maxOperands = 2,
    };
    const std::vector<std::string> args = SplitFuzzArgs(data, size);
    const ToolArgs parsed = ParseToolArgs(kLine, args);
    // An ending always says why; going on, the tool gets only what it knows.
    if (parsed.done) {
        if (parsed.message.empty() || parsed.message.back() != '\n') __builtin_trap();
        if (parsed.exitCode == 0 && parsed.message != kLine.usage) __builtin_trap();
        if (parsed.exitCode != 0 && parsed.exitCode != 2) __builtin_trap();
        return 0;
    }
    if (parsed.operands.empty() || parsed.operands.size() > 2) __builtin_trap();
    for (const std::string& operand : parsed.operands)
        if (operand.empty()) __builtin_trap();
    for (const auto& [name, value] : parsed.options)
        if (name != "--size" && name != "--zalpha" && name != "-d") __builtin_trap();
    return 0;
}
