// Two savers at once, as on two monitors: neither keeps to one processor,
// so they do not share the first one while the others idle.

#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The "Cpus_allowed_list" line of /proc/<task>/status ("0-1", "0,2-3").
std::string AllowedProcessors(const std::string& task) {
    std::ifstream in("/proc/" + task + "/status");
    const std::string key = "Cpus_allowed_list:";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) {
            const size_t value = line.find_first_not_of(" \t", key.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    return {};
}

// The program itself among the processes of the instance's group (the shell
// that started it may still be there).
int ProgramPid(const BackgroundSaver& saver) {
    const std::vector<int> programs = ProcessesOf(SaverProgramPath());
    for (int pid : LiveProcessesInGroup(saver.Pid()))
        if (std::find(programs.begin(), programs.end(), pid) != programs.end()) return pid;
    return -1;
}

TEST(SaverAffinityTest, TwoInstancesKeepEveryProcessor) {
    // What a started program inherits: this thread's processors.
    const std::string inherited = AllowedProcessors("self/task/" + std::to_string(gettid()));
    ASSERT_FALSE(inherited.empty());
    if (inherited.find_first_of(",-") == std::string::npos) GTEST_SKIP() << "only processor " << inherited;

    const SaverSandbox first, second;
    BackgroundSaver one(first, "--game-dir '" + first.GamePath() + "' --headless --log-stderr");
    BackgroundSaver two(second, "--game-dir '" + second.GamePath() + "' --headless --log-stderr");
    for (BackgroundSaver* saver : {&one, &two}) {
        // Running frames: the display, the driver and the sound output exist.
        ASSERT_TRUE(saver->WaitFor("RunEventLoop")) << saver->Output();
        const int pid = ProgramPid(*saver);
        ASSERT_GT(pid, 0) << saver->Output();
        // The main thread (task id = process id) and every other thread.
        EXPECT_EQ(AllowedProcessors(std::to_string(pid) + "/task/" + std::to_string(pid)), inherited);
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            const std::string allowed =
                AllowedProcessors(std::to_string(pid) + "/task/" + task.path().filename().string());
            if (!allowed.empty()) EXPECT_EQ(allowed, inherited) << "thread " << task.path().filename();
        }
    }
    EXPECT_EQ(one.Stop(SIGTERM), 0) << one.Output();
    EXPECT_EQ(two.Stop(SIGTERM), 0) << two.Output();
}

} // namespace
