#include "tools/qvtool/qvtool_compile.h"
#include "tools/qvtool/qvtool_pack.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr const char* kHelp = "Usage:\n"
                              "  qvtool pack <folder> <out.pck>   build an asset archive from a folder\n"
                              "  qvtool list <archive.pck>        print the entries of an archive\n"
                              "  qvtool compile <in.xml> <out>   turn an XML resource into its binary form\n"
                              "  qvtool --help                    show this text\n"
                              "\n"
                              "pack names every file relative to the folder's parent, so packing the\n"
                              "game's \"assets\" folder gives entries such as \"assets/config.json\";\n"
                              "names are lower-cased with \"/\" separators, every entry is deflated and\n"
                              "encrypted (traditional PKWARE) with the engine's archive password. Two\n"
                              "files whose names differ only in case are refused. The engine reads the\n"
                              "archive from \"assets/data.pck\"; the archive being written and an\n"
                              "existing \"assets/data.pck\" are left out.\n"
                              "\n"
                              "list prints one line per entry: size, stored size, 'E' for an encrypted\n"
                              "entry, name.\n"
                              "\n"
                              "compile writes the binary form the engine reads before the XML (\".anm\"\n"
                              "for complex animations, \".prst\" for particle systems). Frame and\n"
                              "flash-style animations have no binary form and are refused.\n";

int Pack(const char* folder, const char* out) {
    std::string error;
    std::vector<std::string> names;
    if (!qvtool::PackFolder(folder, out, error, &names)) {
        std::fprintf(stderr, "qvtool: %s\n", error.c_str());
        return 1;
    }
    if (!names.empty() && names.front().rfind("assets/", 0) != 0)
        std::fprintf(stderr, "qvtool: warning: entries do not start with \"assets/\"; the engine will not "
                             "find them\n");
    std::printf("%s: %zu entries\n", out, names.size());
    return 0;
}

int Compile(const char* in, const char* out) {
    std::string error;
    if (!qvtool::CompileFile(in, out, error)) {
        std::fprintf(stderr, "qvtool: %s: %s\n", in, error.c_str());
        return 1;
    }
    return 0;
}

int List(const char* archive) {
    std::string error;
    std::vector<qvtool::ListedEntry> entries;
    if (!qvtool::ListArchive(archive, entries, error)) {
        std::fprintf(stderr, "qvtool: %s\n", error.c_str());
        return 1;
    }
    for (const auto& e : entries)
        std::printf("%10llu %10llu %c %s\n", static_cast<unsigned long long>(e.size),
                    static_cast<unsigned long long>(e.compressedSize), e.encrypted ? 'E' : '-',
                    e.name.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "pack")) return Pack(argv[2], argv[3]);
    if (argc == 3 && !std::strcmp(argv[1], "list")) return List(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "compile")) return Compile(argv[2], argv[3]);
    std::fputs(kHelp, stderr);
    return 2;
}
