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

BackgroundSaver::BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                                 const std::string& extraEnvironment) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string command = "exec " + sandbox.Command(extraEnvironment) + " " + arguments;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
}

BackgroundSaver::~BackgroundSaver() {
    if (pid_ > 0) Stop(SIGTERM);
    if (fd_ >= 0) close(fd_);
}

bool BackgroundSaver::ReadSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true; // nothing yet; still running
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool BackgroundSaver::WaitFor(const std::string& text, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= end || !ReadSome(50)) return output_.find(text) != std::string::npos;
    }
    return true;
}

int BackgroundSaver::Stop(int signalNumber) {
    if (pid_ <= 0) return -1;
    kill(pid_, signalNumber);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadSome(100)) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL); // hung: the test reports the missing exit
            break;
        }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
