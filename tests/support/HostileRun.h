#pragma once

// Runs the saver on a hostile game folder the way an attacker's folder meets
// a user: the Release-like build under an address-space limit, and checks
// what the harness can see from outside: how it ended, how much memory it
// took, how long it ran, and whether a termination signal ends it promptly.

#include "support/SaverProgram.h"

#include <string>

struct HostileLimits {
    long peakRssKb = 1024L * 1024L;         // 1 GiB
    int wallMs = 2000 + 10000;              // the script time limit plus 10 s
    int sigtermAfterMs = 3000;              // when the termination signal is sent
    int sigtermExitMs = 3000;               // how soon after it the program must be gone (loose: a loaded
                                            // machine delays it; the watchdog's line tells a forced exit)
    long addressSpaceKb = 6L * 1024 * 1024; // the shell's ulimit -v (not under ASan)
};

struct HostileOutcome {
    SaverRun run;    // the finished run: exit code, signal, peak RSS, output
    long wallMs = 0; // how long it took
};

// The run to its end: `arguments` after the game folder (e.g. "--headless
// --frames 60 --log-stderr").
HostileOutcome RunHostile(const SaverSandbox& sandbox, const std::string& arguments,
                          const HostileLimits& limits = {});

struct HostileStop {
    int exitCode = -1; // -1: not ended within 20 s
    int signal = 0;
    // From the signal to the program's last line ("quitting on a termination
    // signal"), written right before it exits: what the program does. The
    // system's freeing of its memory afterwards is not counted (a loaded
    // machine took seconds for 200 MB).
    long stopMs = 0;
    long peakRssKb = 0;
    std::string output;
};

// The run in the background, sent SIGTERM after `limits.sigtermAfterMs`.
HostileStop StopHostile(const SaverSandbox& sandbox, const std::string& arguments,
                        const HostileLimits& limits = {});

// Sanitizer builds are slower and reserve address space of their own: the
// harness loosens its wall-time bounds and drops the address-space limit.
bool UnderSanitizers();
