/*
 * Command-line front end of qvtool. main parses options and operands with the shared ToolArgs
 * parser, then picks a handler by command word and operand count. Each handler calls into the
 * pack, list, check, compile, new or font-cipher code. It prints failures to stderr prefixed
 * "qvtool:" and returns the process exit code: 0 on success, 1 on failure. kHelp is handed to the
 * parser as the usage text.
 */
#include "engine/text/qV_FontCipher.h"
#include "tools/common/ToolArgs.h"
#include "tools/qvtool/qvtool_check.h"
#include "tools/qvtool/qvtool_compile.h"
#include "tools/qvtool/qvtool_new.h"
#include "tools/qvtool/qvtool_pack.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {
constexpr const char* kHelp =
    "Usage:\n"
    "  qvtool pack <folder> <out.pck>   build an asset archive from a folder\n"
    "  qvtool list <archive.pck>        print the entries of an archive\n"
    "  qvtool compile <in.xml> <out>   turn an XML resource into its binary form\n"
    "  qvtool font <in.ttf> <out.qvfnt> encipher a TrueType/OpenType font\n"
    "  qvtool font -d <in.qvfnt> <out>  decipher a font file (for checking)\n"
    "  qvtool new <folder> [--font F]   write a new game folder that runs\n"
    "  qvtool check <game folder>       look for mistakes without running the game\n"
    "  qvtool --help                    show this text\n"
    "\n"
    "new writes config.json, strings in English and French\n"
    "(strings.xml, strings_fr.xml), the entry module assets/scr/mod_scr\n"
    "(.xml objects, .lua code whose public.Start runs first), a picture\n"
    "(assets/gfx/sun.png) and the font assets/fonts/sans.qvfnt, enciphered\n"
    "from --font (default: DejaVu Sans of fonts-dejavu-core). It refuses a\n"
    "folder that exists and is not empty. Try it with\n"
    "\"quovix-saver --dev <folder>\": developer mode, whose window restarts\n"
    "the game whenever one of its files changes (live reload).\n"
    "\n"
    "check reads the game the way the engine does and prints one line per\n"
    "problem, \"file:line: what is wrong; what to do\": JSON and XML syntax,\n"
    "pictures that are not 8-bit RGBA PNG or JPEG, sounds and videos that\n"
    "are not Ogg, fonts, resources, kinds, properties and string ids named\n"
    "literally in modules and in qv.* calls, callback texts that do not\n"
    "compile, emitter files without scale curves or ver, script syntax, and\n"
    "loose files that assets/data.pck shadows. Exit 0 with a one-line\n"
    "summary when it finds nothing, 1 with the list otherwise.\n"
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
    "compile writes the binary form the engine reads before the XML: \".prst\"\n"
    "for \"rnd\" particle systems, \".anm\" for complex animations (whose\n"
    "particle systems need a \"ver\"). Frame and flash-style animations and\n"
    "\"xal\" particle systems have no binary form and are refused.\n"
    "\n"
    "font writes the \".qvfnt\" form the engine's fonts are read from; a font\n"
    "\"name\" is name.qvfnt (regular), name_b, name_i and name_bi.qvfnt.\n";

int Pack(const char* folder, const char* out) {
    std::string error;
    std::vector<std::string> names;
    // names receives the archive's entry names, used by the warning and the count below.
    if (!qvtool::PackFolder(folder, out, error, &names)) {
        std::fprintf(stderr, "qvtool: %s\n", error.c_str());
        return 1;
    }
    // Only the first entry is looked at. Since pack names files relative to the folder's parent,
    // packing a folder not named assets triggers the warning.
    if (!names.empty() && names.front().rfind("assets/", 0) != 0)
        std::fprintf(stderr, "qvtool: warning: entries do not start with \"assets/\"; the engine will not "
                             "find them\n");
    std::printf("%s: %zu entries\n", out, names.size());
    return 0;
}

int New(const std::string& folder, const std::string& font) {
    std::string error;
    // An absent --font yields an empty string, which selects kDefaultNewFont.
    if (!qvtool::NewGame(folder, font.empty() ? qvtool::kDefaultNewFont : font, error)) {
        std::fprintf(stderr, "qvtool: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: a new game; run it with: quovix-saver --dev %s\n", folder.c_str(), folder.c_str());
    return 0;
}

int Check(const std::string& folder) {
    const qvtool::CheckReport report = qvtool::CheckGame(folder);
    for (const qvtool::CheckProblem& problem : report.problems)
        std::printf("%s\n", problem.Line().c_str());
    // Problem lines go to stdout, and a non-empty list makes the exit code 1; "problem%s" gives "1
    // problem" but "3 problems".
    if (!report.problems.empty()) {
        std::printf("%s: %zu problem%s in %zu files\n", report.gameFolder.c_str(), report.problems.size(),
                    report.problems.size() == 1 ? "" : "s", report.filesChecked);
        return 1;
    }
    std::printf("%s: %zu files checked, no problems found\n", report.gameFolder.c_str(), report.filesChecked);
    return 0;
}

int Compile(const char* in, const char* out) {
    std::string error;
    if (!qvtool::CompileFile(in, out, error)) {
        // The input path comes before the reason, as in "qvtool: a.xml: <reason>".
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
    // Both sizes are right-aligned in 10-wide columns, then 'E' for an encrypted entry or '-'
    // otherwise, then the name.
    for (const auto& e : entries)
        std::printf("%10llu %10llu %c %s\n", static_cast<unsigned long long>(e.size),
                    static_cast<unsigned long long>(e.compressedSize), e.encrypted ? 'E' : '-',
                    e.name.c_str());
    return 0;
}
bool ReadWhole(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // An empty file still succeeds with an empty vector; Font tells that case apart itself.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Font(const char* in, const char* out, bool decipher) {
    std::vector<uint8_t> bytes;
    // An empty input is reported like a missing one, so the cipher never runs on zero bytes.
    if (!ReadWhole(in, bytes) || bytes.empty()) {
        std::fprintf(stderr, "qvtool: can't read %s\n", in);
        return 1;
    }
    const std::vector<uint8_t> result =
        decipher ? qV_FontCipher::Decipher(bytes) : qV_FontCipher::Encipher(bytes);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(result.data()), static_cast<std::streamsize>(result.size()));
    // The stream is checked only after writing, so a failed open and a failed write give the same
    // message.
    if (!file) {
        std::fprintf(stderr, "qvtool: can't write %s\n", out);
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    // -d takes no value and --font takes one. One to three operands cover "list x" up to "font in
    // out", with options removed from the operand list.
    const ToolCommandLine commandLine{.program = "qvtool",
                                      .usage = kHelp,
                                      .options = {{"-d"}, {"--font", true}},
                                      .minOperands = 1,
                                      .maxOperands = 3};
    const ToolArgs args = ParseToolArgs(commandLine, argc, argv);
    if (args.done) return args.Report();
    const std::vector<std::string>& words = args.operands;
    const std::string& command = words[0];
    const bool decipher = args.Has("-d");
    // font is matched before the option checks below, so -d is accepted only with it.
    if (command == "font" && words.size() == 3) return Font(words[1].c_str(), words[2].c_str(), decipher);
    if (decipher) return ToolArgsError(commandLine, "option '-d' belongs to the font command");
    // Same order for --font: new is matched first, then any other command carrying --font is
    // refused.
    if (command == "new" && words.size() == 2) return New(words[1], args.Value("--font"));
    if (args.Has("--font")) return ToolArgsError(commandLine, "option '--font' belongs to the new command");
    if (command == "check" && words.size() == 2) return Check(words[1]);
    if (command == "pack" && words.size() == 3) return Pack(words[1].c_str(), words[2].c_str());
    if (command == "list" && words.size() == 2) return List(words[1].c_str());
    if (command == "compile" && words.size() == 3) return Compile(words[1].c_str(), words[2].c_str());
    // A known command with the wrong operand count also ends here.
    return ToolUsageError(commandLine);
}
