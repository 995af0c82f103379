#pragma once

// Which display the saver draws on, checked before the video system starts:
// without one SDL would fall back to its offscreen driver, and the saver
// would run invisibly until killed.

#include <string>

// The X server a display name reaches, for keys that must differ between
// servers and agree between names of the same one: the screen number goes
// (":7.1" and ":7" are one server), and the local host's spellings ("",
// "unix", "localhost", this machine's name) become one. ":7" for ":7.1",
// "example.org:7" for "example.org:7.0"; empty for an empty name.
std::string qV_XServerIdentity(const std::string& displayName, const std::string& localHostName);

// The window system of this process: "x11 :7" or "wayland wayland-0", from
// the environment; empty when neither DISPLAY nor WAYLAND_DISPLAY is set.
std::string qV_WindowSystemIdentity();

// When the environment leaves the video driver to SDL (or names X11 or
// Wayland): opens the X display (else the Wayland display) once, and has
// SDL use the one that answered. False, with the reason in `problem` naming
// the display, when none answers. A driver the environment names otherwise
// (offscreen, KMS/DRM) is left alone and passes.
[[nodiscard]] bool qV_SelectReachableDisplay(std::string& problem);
