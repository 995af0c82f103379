#pragma once

// The last resort behind a quit request. Saver hosts stop a saver with
// SIGTERM and may destroy its window at the same moment; whatever the window
// system or a driver does then, the process must end promptly, or hosts pile
// up savers that only SIGKILL ends. Once armed, the watchdog gives the
// orderly shutdown a bounded time and then ends the process with a log line.

// Starts the watchdog's thread (once per process). `cleanup` runs right
// before a forced exit; it must only make async-signal-safe calls.
void qV_StartQuitWatchdog(double seconds, void (*cleanup)() = nullptr);

// Starts the countdown. Async-signal-safe: signal handlers call it. Does
// nothing when the watchdog was not started.
void qV_ArmQuitWatchdog() noexcept;

// A termination signal came: the process ends with exit 0 within
// kTerminationGraceSeconds, whether the main thread leaves by itself in that
// time or is still busy in native work (decoding a picture, loading a large
// resource). Async-signal-safe; arms the watchdog too.
void qV_ArmTerminationExit() noexcept;
// Sanitizer builds run several times slower: the main thread gets longer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kTerminationGraceSeconds = 0.5;
#else
inline constexpr double kTerminationGraceSeconds = 0.2;
#endif

// The orderly shutdown is done (the program is about to return from main):
// what follows is the C and C++ runtime's, which the watchdog leaves alone.
void qV_DisarmQuitWatchdog() noexcept;
