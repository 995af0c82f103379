// The watchdog in child processes of their own: it starts a thread and ends
// the process, which the test process must not do.

#include "platform/sdl/qV_QuitWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The child's cleanup tells the parent through a pipe that it ran.
int g_cleanupPipe = -1;
void SignalCleanup() {
    const char ran = 'c';
    (void)!write(g_cleanupPipe, &ran, 1);
}

struct Ending {
    int exitCode = -1;
    int signal = 0;
    bool cleanedUp = false;
    double seconds = 0.0;
};

// A child that starts the watchdog with a `limit` for the orderly shutdown,
// arms it as a quit request and/or a termination signal would, and then stays
// in native work that never returns to a main loop.
Ending RunBusyChild(double limit, bool quitRequest, bool terminationSignal) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        g_cleanupPipe = fds[1];
        qV_StartQuitWatchdog(limit, SignalCleanup);
        if (quitRequest) qV_ArmQuitWatchdog();
        if (terminationSignal) qV_ArmTerminationExit();
        for (;;)
            pause();
    }
    close(fds[1]);
    Ending ending;
    int status = 0;
    waitpid(child, &status, 0);
    ending.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    char ran = 0;
    ending.cleanedUp = read(fds[0], &ran, 1) == 1 && ran == 'c';
    close(fds[0]);
    return ending;
}

TEST(QuitWatchdogTest, ATerminationSignalEndsABusyProcessWithExitZero) {
    // The orderly shutdown would get a minute: the termination grace (a
    // fraction of a second) ends the process instead, with a clean exit
    // code, also when a quit request had armed the watchdog already.
    for (const bool quitRequestFirst : {false, true}) {
        const Ending ending = RunBusyChild(60.0, quitRequestFirst, true);
        EXPECT_EQ(ending.exitCode, 0) << quitRequestFirst;
        EXPECT_EQ(ending.signal, 0) << quitRequestFirst;
        EXPECT_TRUE(ending.cleanedUp) << quitRequestFirst;
        EXPECT_LT(ending.seconds, 30.0) << quitRequestFirst;
    }
}

TEST(QuitWatchdogTest, AStuckShutdownAfterAQuitRequestEndsWithTheForcedCode) {
    const Ending ending = RunBusyChild(0.05, true, false);
    EXPECT_EQ(ending.exitCode, 3);
    EXPECT_TRUE(ending.cleanedUp);
}

} // namespace
