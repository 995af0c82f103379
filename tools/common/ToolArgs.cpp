/*
 * Parses a tool's arguments against its ToolCommandLine: arguments starting with "-" are matched
 * to the declared options (with values inline or in the next argument), the rest become operands,
 * and "--" makes all that follow operands. The result either holds the options and operands, or is
 * marked done with an exit code and the text Report() prints, for help, a refusal or a wrong
 * operand count. ToolArgsError and ToolUsageError give tools the same messages and exit code for
 * problems found after parsing.
 */
#include "tools/common/ToolArgs.h"

#include <cstdio>

namespace {

constexpr int kBadCommandLine = 2;

ToolArgs Finish(int exitCode, std::string message) {
    ToolArgs result;
    result.done = true;
    result.exitCode = exitCode;
    result.message = std::move(message);
    return result;
}

std::string ErrorLine(const ToolCommandLine& line, const std::string& message) {
    const std::string program = line.program;
    return program + ": " + message + " (try '" + program + " --help')\n";
}

ToolArgs Refuse(const ToolCommandLine& line, const std::string& message) {
    return Finish(kBadCommandLine, ErrorLine(line, message));
}

const ToolOption* FindOption(const ToolCommandLine& line, const std::string& name) {
    for (const ToolOption& option : line.options)
        if (name == option.name) return &option;
    return nullptr;
}

} // namespace

bool ToolArgs::Has(const std::string& name) const {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}

std::string ToolArgs::Value(const std::string& name) const {
    std::string value;
    for (const auto& option : options)
        if (option.first == name) value = option.second;
    return value;
}

int ToolArgs::Report() const {
    std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
    return exitCode;
}

ToolArgs ParseToolArgs(const ToolCommandLine& line, const std::vector<std::string>& args) {
    ToolArgs result;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An argument is an operand after "--" or when it does not start with "-"; an empty one is
        // refused at once.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            // An empty name would make a tool write into the current folder.
            if (arg.empty()) return Refuse(line, "an argument is empty");
            result.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        const size_t equals = arg.find('=');
        // Only long options split at "=": "--size=32x32" gives name "--size" and value "32x32",
        // while "-d=3" is looked up whole and refused unless listed so.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const bool help = name == "--help" || name == "-h";
        const ToolOption* option = FindOption(line, name);
        // Help is checked by name, so it needs no entry in the options; any other name must be
        // declared.
        if (!help && !option) return Refuse(line, "unknown option '" + name + "'");
        const bool takesValue = option && option->takesValue;
        // "--help=x" is refused here too, since help takes no value.
        if (hasValue && !takesValue) return Refuse(line, "option '" + name + "' takes no value");
        // Help ends parsing at once, so arguments after it are not checked; an unknown option
        // before it has already been refused.
        if (help) return Finish(0, line.usage);
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return Refuse(line, "option '" + name + "' needs a value");
            // The next argument is taken as the value even when it starts with "-".
            value = args[++i];
        }
        result.options.emplace_back(name, value);
    }
    // The operand count is checked only after every option, so "--help" wins over missing
    // operands; a wrong count prints the usage itself rather than a one-line error.
    if (result.operands.size() < line.minOperands || result.operands.size() > line.maxOperands)
        return Finish(kBadCommandLine, line.usage);
    return result;
}

ToolArgs ParseToolArgs(const ToolCommandLine& line, int argc, char** argv) {
    // argv[0], the program's own name, is skipped; with argc 0 the list is empty.
    return ParseToolArgs(line,
                         std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}

int ToolArgsError(const ToolCommandLine& line, const std::string& message) {
    std::fputs(ErrorLine(line, message).c_str(), stderr);
    return kBadCommandLine;
}

int ToolUsageError(const ToolCommandLine& line) {
    std::fputs(line.usage, stderr);
    return kBadCommandLine;
}
