#include "platform/sdl/qV_Process.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <vector>

std::string ExecutableFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
    std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SelectHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Silent, unless OpenAL Soft's own settings choose an output (a
    // headless run recorded by the "wave" back end).
    if (!getenv("ALSOFT_DRIVERS") && !getenv("ALSOFT_CONF")) setenv("ALSOFT_DRIVERS", "null", 0);
}

void KeepLargeBlocksMapped() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own allocator serves every block and refuses the
    // setting: nothing to fix, and nothing to warn about.
#else
    // 128 KiB, the C library's own starting value, held fixed.
    constexpr int kThresholdBytes = 128 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, kThresholdBytes) != 1)
        Log("Warning: could not fix the allocator's mmap threshold.");
#endif
}

void SelectSilentAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
}

bool StartVideo() {
    // Termination signals are the program's to handle (a clean Quit), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    Log("Error. Could not initialise the video system: %s", SDL_GetError());
    return false;
}

void StopVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

pid_t g_parentPid = 0;

void InChildAfterFork() {
    // The parent's handlers only set flags for its main loop, which the
    // child does not run: a child keeping them would ignore SIGTERM.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the line above took effect.
    if (getppid() != g_parentPid) _exit(127);
}

} // namespace

void qV_TieChildrenToProcess() {
    if (g_parentPid != 0) return;
    g_parentPid = getpid();
    pthread_atfork(nullptr, nullptr, InChildAfterFork);
}

void qV_SignalChildren(int signalNumber) noexcept {
    // "/proc/self/task/PID/children": the main thread's task id is the
    // process id. Built by hand, as nothing here may allocate or lock.
    char digits[16];
    int count = 0;
    for (long pid = getpid(); pid > 0 && count < 16; pid /= 10)
        digits[count++] = static_cast<char>('0' + pid % 10);
    char path[64] = "/proc/self/task/";
    size_t at = std::strlen(path);
    while (count > 0)
        path[at++] = digits[--count];
    std::memcpy(path + at, "/children", sizeof("/children"));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // "pid pid pid "
    char buffer[512];
    const ssize_t length = read(fd, buffer, sizeof(buffer) - 1);
    close(fd);
    long child = 0;
    for (ssize_t i = 0; i < length; ++i) {
        if (buffer[i] >= '0' && buffer[i] <= '9') {
            child = child * 10 + (buffer[i] - '0');
            continue;
        }
        if (child > 0) kill(static_cast<pid_t>(child), signalNumber);
        child = 0;
    }
    if (child > 0) kill(static_cast<pid_t>(child), signalNumber);
}
