#pragma once

#include <string>

// Pins the calling thread, and every thread it starts later, to the first
// processor the process may run on. Logs and carries on when the system
// refuses. Returns whether the pinning took effect.
bool PinToFirstProcessor();

// The folder that holds the running executable (no trailing slash), or an
// empty string when it cannot be read.
std::string ExecutableFolder();

// Selects the display-less drivers for this process (offscreen video on EGL,
// silent audio) unless the environment already chose others. Call before the
// window or the sound output is created.
void SelectHeadlessDrivers();
