/*
 * Starts test programs through /bin/sh in a process group of their own, with stdout and stderr
 * sent down one pipe, and reports their exit code, ending signal, peak RSS and output. RunCommand
 * and SaverSandbox::Run build a BackgroundSaver and block in Wait. Tests that talk to a running
 * instance keep the BackgroundSaver and alternate WaitFor, Signal and Stop. Start must run before
 * anything else and sets pid_ and fd_. Wait and Stop reap the child and reset pid_ to -1, so later
 * calls return -1. The /proc scanners find processes by group or by executable and skip zombies.
 */
#include "support/SaverProgram.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Wraps the text in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen), so the shell sees one word: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

std::string SaverProgramPath() {
    return QV_BINARY_DIR "/app/quovix-saver";
}

std::string ProgramEnvironment() {
    // Sanitizer builds carry their leak suppressions in the programs.
    return "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null";
}

// TimedOut, TermSignal, PeakRssKb and Output are read only after Wait, because Wait is what sets
// them.
SaverRun RunCommand(const std::string& shellCommand, int timeoutMs) {
    BackgroundSaver program(shellCommand);
    SaverRun run;
    run.exitCode = program.Wait(timeoutMs);
    run.timedOut = program.TimedOut();
    run.signal = program.TermSignal();
    run.peakRssKb = program.PeakRssKb();
    run.output = program.Output();
    return run;
}

SaverSandbox::SaverSandbox() {
    game_.Write("assets/config.json", "{ \"Quovix\": { \"publisherName\": \"Tests\" } }\n");
}

// extraEnvironment goes after the fixed words, so a name given twice takes its later value there;
// the caller appends the arguments after the program path.
std::string SaverSandbox::Command(const std::string& extraEnvironment) const {
    return ProgramEnvironment() + " XDG_RUNTIME_DIR='" + runtime_.Path().string() + "' " + extraEnvironment +
           " " + SaverProgramPath();
}

SaverRun SaverSandbox::Run(const std::string& arguments, const std::string& extraEnvironment,
                           int timeoutMs) const {
    return RunCommand(Command(extraEnvironment) + " " + arguments, timeoutMs);
}

BackgroundSaver::BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                                 const std::string& extraEnvironment) {
    // With exec, the shell becomes env, and env then runs the program, so pid_ is the program
    // itself and Signal reaches it directly.
    Start("exec " + sandbox.Command(extraEnvironment) + " " + arguments);
}

BackgroundSaver::BackgroundSaver(const std::string& shellCommand) {
    // The whole command becomes one quoted word for an inner sh -c, so the headless environment
    // applies to everything that line runs.
    Start("exec " + ProgramEnvironment() + " sh -c " + ShellQuoted(shellCommand));
}

// When pipe or fork fails, pid_ or fd_ stays negative, and Wait, Stop and ReadSome then return at
// once.
void BackgroundSaver::Start(const std::string& shellCommand) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Its own process group, so a time-out kills the shell's children too.
        setpgid(0, 0);
        // Both streams share one pipe, so output_ holds them interleaved in the order they were
        // written.
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", shellCommand.c_str(), static_cast<char*>(nullptr));
        // _exit only runs if execl failed; it skips the parent's atexit handlers and stdio
        // flushing that the forked copy inherited.
        _exit(127);
    }
    // The parent drops its write end, so read sees end of file once the child and every descendant
    // holding the pipe have closed it.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The parent sets the group as well as the child, so the group exists before any kill(-pid_),
    // whichever process runs first.
    setpgid(pid_, pid_);
    fd_ = fds[0];
}

BackgroundSaver::~BackgroundSaver() {
    if (pid_ > 0) Stop(SIGTERM);
    if (fd_ >= 0) close(fd_);
}

// Returns true while waiting may go on: either nothing arrived within timeoutMs, or up to 4096
// bytes were appended. It returns false with no pipe, at end of file or on a read error.
bool BackgroundSaver::ReadSome(int timeoutMs) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true; // nothing yet; still running
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool BackgroundSaver::WaitFor(const std::string& text, int timeoutMs) {
    return WaitUntil([&text](const std::string& output) { return output.find(text) != std::string::npos; },
                     timeoutMs);
}

// The test runs before any reading, so text already present answers at once. Otherwise each pass
// waits up to 50 ms for one read, and at the deadline or end of file the final answer is one last
// test.
bool BackgroundSaver::WaitUntil(const std::function<bool(const std::string&)>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(output_)) {
        if (Clock::now() >= end || !ReadSome(50)) return done(output_);
    }
    return true;
}

void BackgroundSaver::Signal(int signalNumber) {
    // Only the program's pid gets the signal here, unlike Stop, which signals the whole group.
    if (pid_ > 0) kill(pid_, signalNumber);
}

int BackgroundSaver::Stop(int signalNumber, int timeoutMs) {
    if (pid_ <= 0) return -1;
    // A negative pid sends the signal to every process in the group, children included.
    kill(-pid_, signalNumber);
    return Wait(timeoutMs);
}

int BackgroundSaver::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
        // Output first, so a program blocked on a full pipe can go on.
        if (!ReadSome(20)) usleep(5000);
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) break;
        if (Clock::now() >= end) {
            // Hung: the caller reports the missing exit.
            timedOut_ = true;
            // Kills the group and then the process itself. The blocking wait4 then reaps it, so no
            // zombie is left and usage is filled in.
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            wait4(pid_, &status, 0, &usage);
            // On Linux ru_maxrss is in kilobytes.
            peakRssKb_ = usage.ru_maxrss;
            termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            pid_ = -1;
            return -1;
        }
    }
    // What it wrote last; a child it left behind may hold the pipe open.
    for (pollfd p{fd_, POLLIN, 0}; fd_ >= 0 && !eof_ && poll(&p, 1, 0) > 0;)
        ReadSome(0);
    pid_ = -1;
    peakRssKb_ = usage.ru_maxrss;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A program ended by a signal gives -1; termSignal_ holds which signal it was.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Fields of /proc/PID/stat after the command: state, parent, group.
bool ReadProcessState(const std::filesystem::path& folder, char& state, int& parent, int& group) {
    // The command name may contain spaces or ')', so the last ')' is searched for. In "12 (a b) S
    // 1 12 …" the state is S, the parent 1 and the group 12. A missing or short file gives false.
    std::ifstream statFile(folder / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    state = stat[close + 2];
    std::istringstream rest(stat.substr(close + 3));
    return static_cast<bool>(rest >> parent >> group);
}
} // namespace

// Processes that end during the scan fail to read and are skipped; errors opening /proc give an
// empty list.
std::vector<int> LiveProcessesInGroup(int group) {
    namespace fs = std::filesystem;
    std::vector<int> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names in /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        char state = 0;
        int parent = 0, processGroup = 0;
        // A zombie has ended; whoever adopted it just has not collected it.
        if (ReadProcessState(entry.path(), state, parent, processGroup) && processGroup == group &&
            state != 'Z')
            found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<int> ProcessesOf(const std::string& executable) {
    namespace fs = std::filesystem;
    std::vector<int> found;
    std::vector<int> parents;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        // The exe link must equal executable exactly; an unreadable link, such as another user's
        // process, is skipped.
        if (fs::read_symlink(entry.path() / "exe", linkError).string() != executable || linkError) continue;
        // "pid (name) S ...": state Z has ended, its parent just has not
        // collected it yet.
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        found.push_back(std::stoi(name));
        parents.push_back(
            close != std::string::npos && close + 4 < stat.size() ? std::atoi(stat.c_str() + close + 4) : 0);
    }
    // A child forked by the program that has not yet run what it was forked
    // for (libdbus starting dbus-launch, for one) is still the program's.
    std::vector<int> programs;
    // Keeps only entries whose parent is not itself in the list, so a fork still running the same
    // executable counts once, under its parent.
    for (size_t i = 0; i < found.size(); ++i)
        if (std::find(found.begin(), found.end(), parents[i]) == found.end()) programs.push_back(found[i]);
    return programs;
}
