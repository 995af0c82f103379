#pragma once

// The command line every program in tools/ shares, so they answer alike:
// "--help" and "-h" print the usage on stdout and exit 0; an option the
// program does not know, or one missing its value, is refused with one line
// on stderr and exit 2; a wrong number of other arguments prints the usage
// on stderr and exits 2. Tools parse before they write anything, so a
// mistyped option never becomes the name of an output folder.

#include <string>
#include <utility>
#include <vector>

// An option as typed ("--size", "-d") and whether a value follows it, as
// "--size 32x32" or "--size=32x32".
struct ToolOption {
    const char* name;
    bool takesValue = false;
};

struct ToolCommandLine {
    const char* program; // the name messages start with: "qvgen"
    const char* usage;   // the --help text; its first line starts with "Usage: "
    std::vector<ToolOption> options = {};
    // Arguments that are not options (folders, files, a command word);
    // "--" ends the options, so a name may start with "-".
    size_t minOperands = 0;
    size_t maxOperands = 0;
};

struct ToolArgs {
    // Set when the program ends here: Report() prints the message and
    // answers the exit code.
    bool done = false;
    int exitCode = 0;
    std::string message; // stdout when exitCode is 0, else stderr

    std::vector<std::pair<std::string, std::string>> options; // name and value, in the order given
    std::vector<std::string> operands;

    bool Has(const std::string& name) const;
    // The value of the option's last occurrence; empty when absent.
    std::string Value(const std::string& name) const;
    int Report() const;
};

ToolArgs ParseToolArgs(const ToolCommandLine& line, const std::vector<std::string>& args);
ToolArgs ParseToolArgs(const ToolCommandLine& line, int argc, char** argv);

// A bad command line found after parsing (a value the tool cannot use): one
// line "program: message (try 'program --help')" on stderr; returns 2.
int ToolArgsError(const ToolCommandLine& line, const std::string& message);
// The usage on stderr; returns 2.
int ToolUsageError(const ToolCommandLine& line);
