// Every program in tools/, and the saver, answers "--help" and "-h" with its
// usage on stdout, refuses an option it does not know with one line on stderr
// and exit 2, and needs its arguments: none of it may leave anything behind
// in the folder it was started in (a tool once took "--help" for its output
// folder and wrote the demo's pictures into it).

#include "support/SaverProgram.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <regex>

namespace fs = std::filesystem;
using testing::IsEmpty;

namespace {

struct Program {
    const char* name;
    const char* path; // below the build folder
    // Arguments the program would act on, writing into the current folder;
    // empty for the saver, whose bare command line runs the saver.
    const char* workingArguments;
};

const Program kPrograms[] = {
    {"qvgen", "tools/qvgen/qvgen", "out"},
    {"qvsound", "tools/qvsound/qvsound", "out"},
    {"qvvideo", "tools/qvvideo/qvvideo", "--zalpha out"},
    {"qvtool", "tools/qvtool/qvtool", "pack '" QV_SOURCE_DIR "/tools/common' out.pck"},
    {"image_seeds", "tools/image_seeds/image_seeds", "."},
    {"particle_seeds", "tools/particle_seeds/particle_seeds", "."},
    {"qvapidoc", "tools/qvapidoc/qvapidoc", "api.md"},
    {"quovix-saver", "app/quovix-saver", ""},
};

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> leftBehind; // names in the working folder afterwards
};

// Runs the program in a fresh empty working folder, stdout and stderr apart.
Outcome RunIn(const Program& program, const std::string& arguments) {
    const TempFolder work;
    const TempFolder streams; // stderr's file and the saver's lock folder, away from `work`
    const std::string errFile = (streams.Path() / "stderr").string();
    const SaverRun run = RunCommand("cd '" + work.Path().string() + "' && exec env XDG_RUNTIME_DIR='" +
                                        streams.Path().string() + "' '" + QV_BINARY_DIR + "/" + program.path +
                                        "' " + arguments + " 2>'" + errFile + "'",
                                    30000);
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    outcome.out = run.output;
    outcome.err = ReadWholeFile(errFile);
    for (const auto& entry : fs::directory_iterator(work.Path()))
        outcome.leftBehind.push_back(entry.path().filename().string());
    return outcome;
}

} // namespace

TEST(ToolCommandLineTest, HelpUnknownOptionsAndMissingArguments) {
    for (const Program& program : kPrograms) {
        // "Usage:", then the program's name, on the first line or the next.
        const std::regex usage(std::string("Usage:\\s+") + program.name + "\\s[\\s\\S]*");
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(program.name) + " " + help);
            const Outcome run = RunIn(program, help);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_TRUE(std::regex_match(run.out, usage)) << run.out;
            EXPECT_EQ(run.err, "");
            EXPECT_THAT(run.leftBehind, IsEmpty());
        }
        // Refused before anything is written, also behind arguments the
        // program would otherwise act on.
        std::vector<std::string> unknownCases = {"--no-such-option", "-q"};
        if (*program.workingArguments) unknownCases.push_back(program.workingArguments + std::string(" -q"));
        for (const std::string& arguments : unknownCases) {
            SCOPED_TRACE(std::string(program.name) + " " + arguments);
            const Outcome run = RunIn(program, arguments);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            const std::string option = arguments.substr(arguments.rfind(' ') + 1);
            EXPECT_TRUE(std::regex_match(
                run.err, std::regex(std::string(program.name) + ": [^\n]*'" + option + "'[^\n]*\n")))
                << "one line naming the option:\n"
                << run.err;
            EXPECT_THAT(run.leftBehind, IsEmpty());
        }
        if (*program.workingArguments) {
            SCOPED_TRACE(std::string(program.name) + " without arguments");
            const Outcome run = RunIn(program, "");
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(std::regex_match(run.err, usage)) << run.err;
            EXPECT_THAT(run.leftBehind, IsEmpty());
        }
    }
}

// The working arguments of the table do write into the working folder, so
// the refusals above are not empty folders by accident.
TEST(ToolCommandLineTest, WorkingArgumentsWriteIntoTheWorkingFolder) {
    for (const Program& program : kPrograms) {
        if (!*program.workingArguments) continue;
        SCOPED_TRACE(program.name);
        const Outcome run = RunIn(program, program.workingArguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_THAT(run.leftBehind, testing::Not(IsEmpty()));
    }
}

// A new program in tools/ joins the table.
TEST(ToolCommandLineTest, EveryProgramInToolsIsInTheTable) {
    const std::regex executable(R"(add_executable\((\w+))");
    std::vector<std::string> found;
    for (const auto& folder : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "tools")) {
        const std::string list = ReadWholeFile(folder.path() / "CMakeLists.txt");
        for (std::sregex_iterator it(list.begin(), list.end(), executable), end; it != end; ++it)
            found.push_back((*it)[1]);
    }
    EXPECT_THAT(found, testing::Contains("qvgen"));
    for (const std::string& name : found)
        EXPECT_TRUE(std::any_of(std::begin(kPrograms), std::end(kPrograms),
                                [&](const Program& p) { return name == p.name; }))
            << name << " is missing from the table";
}
