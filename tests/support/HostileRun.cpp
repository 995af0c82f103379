/*
 * Builds a shell command that runs the saver on a sandbox's game folder under an address-space
 * limit, then either runs it to its end within a wall-time bound or starts it in the background
 * and sends SIGTERM. Both measure elapsed time on a steady clock. Sanitizer builds drop the limit
 * and get eight times the wall time.
 */
#include "support/HostileRun.h"

#include <chrono>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The shell's limit applies to the program it then execs.
std::string Limited(const SaverSandbox& sandbox, const std::string& arguments, const HostileLimits& limits) {
    const std::string ulimit =
        UnderSanitizers() ? "" : "ulimit -v " + std::to_string(limits.addressSpaceKb) + "; ";
    // The game path is single-quoted so spaces in it stay within one argument.
    return ulimit + "exec " + sandbox.Command() + " --game-dir '" + sandbox.GamePath() + "' " + arguments;
}

} // namespace

bool UnderSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

HostileOutcome RunHostile(const SaverSandbox& sandbox, const std::string& arguments,
                          const HostileLimits& limits) {
    HostileOutcome outcome;
    const int slack = UnderSanitizers() ? 8 : 1;
    const auto start = Clock::now();
    // With the default wallMs of 12000 the timeout is 32000 ms, or 116000 ms under sanitizers.
    outcome.run = RunCommand(Limited(sandbox, arguments, limits), limits.wallMs * slack + 20000);
    outcome.wallMs = MsSince(start);
    return outcome;
}

HostileStop StopHostile(const SaverSandbox& sandbox, const std::string& arguments,
                        const HostileLimits& limits) {
    BackgroundSaver saver(Limited(sandbox, arguments, limits));
    // The predicate never matches, so this only waits sigtermAfterMs while the run goes on.
    saver.WaitUntil([](const std::string&) { return false; }, limits.sigtermAfterMs);
    HostileStop stop;
    const auto start = Clock::now();
    // To the program alone: a quit request as a daemon sends it.
    saver.Signal(SIGTERM);
    // Without the line (the program ended otherwise), the time to its end.
    saver.WaitFor("quitting on a termination signal", 20000);
    // Measured from just before the signal, so the earlier wait is not counted.
    stop.stopMs = MsSince(start);
    stop.exitCode = saver.Wait(20000);
    stop.signal = saver.TermSignal();
    stop.peakRssKb = saver.PeakRssKb();
    stop.output = saver.Output();
    return stop;
}
