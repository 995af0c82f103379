#pragma once

#include <string>

// The folder that holds the running executable (no trailing slash), or an
// empty string when it cannot be read.
std::string ExecutableFolder();

// Selects the display-less drivers for this process (offscreen video on EGL,
// silent audio) unless the environment already chose others. Call before the
// window or the sound output is created.
void SelectHeadlessDrivers();

// Keeps the process's memory where it settles, however long it runs: large
// blocks (the renderer's vertex streams, decoded pictures and sounds) are
// mapped from the system and given back when freed. By default the C
// library raises its threshold for that after every such block it frees
// and carves later ones from the heap, which they fragment; a saver's
// memory then creeps up for an hour.
void KeepLargeBlocksMapped();

// No sound output at all ("--mute"), whatever the environment chose: the
// sounds still play, on OpenAL Soft's silent output.
void SelectSilentAudio();

// Starts the video system for the whole run, so the desktop can be measured
// before the window exists; false (logged) when no display can be opened.
// StopVideo ends it again after the engine has gone.
bool StartVideo();
void StopVideo();

// Children forked from now on (by the program or by a library: SDL's message
// boxes, D-Bus autolaunch) end with the process: they get the default
// handling of SIGTERM and SIGINT back, and SIGKILL when the thread that
// forked them ends, so none is left behind even after a forced exit. Call
// once, early, from the main thread.
void qV_TieChildrenToProcess();

// Sends `signalNumber` to the children of the main thread (a message box
// waiting for a click, a helper being started), so the thread waiting for
// them goes on. Async-signal-safe: termination handlers call it.
void qV_SignalChildren(int signalNumber) noexcept;
