#include "platform/sdl/qV_Process.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

#include <vector>

bool PinToFirstProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        Log("Warning: could not read the processor affinity: %s", std::strerror(errno));
        return false;
    }
    // "First" is the first processor this process may use: in a container or
    // a cpuset processor 0 may be off limits.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof(one), &one) != 0) {
            Log("Warning: could not pin the process to processor %d: %s", cpu, std::strerror(errno));
            return false;
        }
        return true;
    }
    Log("Warning: no processor found in the affinity mask.");
    return false;
}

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
    // 128 KiB, the C library's own starting value, held fixed.
    constexpr int kThresholdBytes = 128 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, kThresholdBytes) != 1)
        Log("Warning: could not fix the allocator's mmap threshold.");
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
