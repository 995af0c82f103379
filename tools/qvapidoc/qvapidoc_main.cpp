// qvapidoc OUTPUT: writes the script and content reference (docs/api.md)
// from the tables the engine registers. Exit 1, listing them, when something
// registered has no description.

#include "tools/common/ToolArgs.h"
#include "tools/qvapidoc/qvapidoc_write.h"

#include <cstdio>
#include <fstream>

namespace {
const ToolCommandLine kCommandLine{
    "qvapidoc",
    "Usage: qvapidoc OUTPUT\n"
    "Writes the script and content reference (every qv.* function, object kind, property,\n"
    "callback, message and particle curve, with their descriptions) as Markdown to OUTPUT.\n"
    "Exits 1, naming them, when a registration has no description.\n",
    {},
    1,
    1};
} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    std::vector<std::string> missing;
    const std::string text = qvapidoc::WriteReference(missing);
    for (const std::string& line : missing)
        std::fprintf(stderr, "qvapidoc: no description: %s\n", line.c_str());
    std::ofstream out(args.operands[0], std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "qvapidoc: cannot write %s\n", args.operands[0].c_str());
        return 2;
    }
    return missing.empty() ? 0 : 1;
}
