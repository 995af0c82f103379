#include "platform/sdl/qV_QuitWatchdog.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace {

sem_t g_armed;
std::atomic<bool> g_started{false};
std::atomic<bool> g_posted{false};
std::atomic<bool> g_disarmed{false};
std::atomic<bool> g_terminating{false};
std::atomic<double> g_signalTime{0.0}; // when the termination signal came
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
double g_seconds = 1.0;
void (*g_cleanup)() = nullptr;

// Exit status of a forced exit: not 0, so a caller sees the shutdown did not
// finish in order.
constexpr int kForcedExitCode = 3;

void WaitSeconds(double seconds) {
    timespec remaining;
    remaining.tv_sec = static_cast<time_t>(seconds);
    remaining.tv_nsec = static_cast<long>((seconds - static_cast<double>(remaining.tv_sec)) * 1e9);
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

constexpr double kSlice = 0.01;

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Watch() {
    while (sem_wait(&g_armed) != 0 && errno == EINTR) {
    }
    // In slices: a termination signal may come while an orderly shutdown
    // is already being waited for, and shortens the wait. Times are read
    // from the clock, as a busy machine wakes a sleeper late.
    const double armed = Now();
    for (;;) {
        const double now = Now();
        if (now - armed >= g_seconds) break;
        if (g_terminating.load() && now - g_signalTime.load() >= kTerminationGraceSeconds) break;
        WaitSeconds(kSlice);
    }
    if (g_disarmed.load()) return;
    if (g_terminating.load()) {
        // The host asked the process to end and the main thread is busy in
        // native work: leave as the main thread would have, at once and with
        // what outlives the process cleaned up. The line is the main
        // thread's own, with why it is written from here.
        static const char kLeaving[] =
            "Quovix: quitting on a termination signal (native work held the main thread).\n";
        (void)!write(STDERR_FILENO, kLeaving, sizeof(kLeaving) - 1);
        if (g_cleanup) g_cleanup();
        _exit(0);
    }
    // Still here: the orderly shutdown is stuck. The engine's log may be in
    // use by the stuck thread, so the line goes straight to stderr.
    char line[128];
    const int length = std::snprintf(line, sizeof(line),
                                     "Quovix: shutdown still not finished %.1f s after the quit request; "
                                     "leaving at once.\n",
                                     g_seconds);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    if (g_cleanup) g_cleanup();
    _exit(kForcedExitCode);
}

} // namespace

void qV_StartQuitWatchdog(double seconds, void (*cleanup)()) {
    if (g_started.exchange(true)) return;
    g_seconds = seconds;
    g_cleanup = cleanup;
    sem_init(&g_armed, 0, 0);
    // Detached: when the process ends in order, the thread simply goes with it.
    std::thread(Watch).detach();
}

void qV_ArmQuitWatchdog() noexcept {
    if (!g_started.load()) return;
    // Once is enough; later requests change nothing.
    if (g_posted.exchange(true)) return;
    sem_post(&g_armed);
}

void qV_ArmTerminationExit() noexcept {
    // clock_gettime is async-signal-safe; the grace counts from the signal.
    g_signalTime.store(Now());
    g_terminating.store(true);
    qV_ArmQuitWatchdog();
}

void qV_DisarmQuitWatchdog() noexcept {
    g_disarmed.store(true);
}
