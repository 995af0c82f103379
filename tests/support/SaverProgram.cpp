#include "support/SaverProgram.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string SaverProgramPath() {
    return QV_BINARY_DIR "/app/quovix-saver";
}

SaverSandbox::SaverSandbox() {
    game_.Write("assets/config.json", "{ \"Quovix\": { \"publisherName\": \"Tests\" } }\n");
}

std::string SaverSandbox::Command(const std::string& extraEnvironment) const {
    // Sanitizer builds: system libraries of the X11 driver leak on their own.
    return "env LSAN_OPTIONS=suppressions=" QV_SOURCE_DIR "/tests/support/lsan.supp "
           "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null XDG_RUNTIME_DIR='" +
           runtime_.Path().string() + "' " + extraEnvironment + " " + SaverProgramPath();
}

SaverRun SaverSandbox::Run(const std::string& arguments, const std::string& extraEnvironment) const {
    SaverRun run;
    const std::string command = Command(extraEnvironment) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

BackgroundProcess::BackgroundProcess(const std::string& shellCommand) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", shellCommand.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    setpgid(pid_, pid_); // also here: no race with the child's own call
    fd_ = fds[0];
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) Stop(SIGTERM);
    if (fd_ >= 0) close(fd_);
}

bool BackgroundProcess::ReadSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true; // nothing yet; still running
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool BackgroundProcess::Reap(bool wait) {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, wait ? 0 : WNOHANG) != pid_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Whatever the program left behind in its group goes with it.
    kill(-pid_, SIGKILL);
    pid_ = -1;
    return true;
}

bool BackgroundProcess::WaitFor(const std::string& text, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= end || !ReadSome(50)) return output_.find(text) != std::string::npos;
    }
    return true;
}

void BackgroundProcess::Signal(int signalNumber) {
    if (pid_ > 0) kill(pid_, signalNumber);
}

bool BackgroundProcess::WaitForExit(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Reap(false)) {
            // What it wrote before it ended; programs it started may keep
            // the pipe open, so nothing here waits.
            for (;;) {
                pollfd p{fd_, POLLIN, 0};
                if (fd_ < 0 || poll(&p, 1, 0) <= 0 || !ReadSome(0)) break;
            }
            return true;
        }
        if (Clock::now() >= end) return false;
        ReadSome(5);
    }
}

int BackgroundProcess::Stop(int signalNumber) {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, signalNumber);
    if (!WaitForExit(10000)) {
        kill(-pid_, SIGKILL); // hung: the test reports the missing exit
        Reap(true);
    }
    return exitCode_;
}

BackgroundSaver::BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                                 const std::string& extraEnvironment)
    : BackgroundProcess("exec " + sandbox.Command(extraEnvironment) + " " + arguments) {}

SaverRun RunCommand(const std::string& shellCommand, int timeoutMs) {
    BackgroundProcess process(shellCommand);
    SaverRun run;
    if (!process.WaitForExit(timeoutMs)) {
        process.Stop(SIGKILL);
        run.output = process.Output();
        return run;
    }
    run.exitCode = process.ExitCode();
    run.output = process.Output();
    return run;
}

std::vector<int> ProcessesOf(const std::string& executable) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (linkError || exe.string() != executable) continue;
        // "pid (name) S ...": a zombie has ended; only its parent has not
        // collected it yet.
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        found.push_back(std::stoi(name));
    }
    return found;
}
