#pragma once

// Drawing inside a saver host's window. XScreenSaver and XSecureLock create
// one window per monitor and start a saver for each; the saver puts its own
// OpenGL window inside the host's window as a child (its own visual and
// context, so nothing depends on how the host made its window) and keeps it
// at the host window's origin and size.

#include <string>

// SDL types stay out of this header: the program includes it.
struct SDL_Window;

// Size of an X11 window, through a connection of its own (before SDL runs).
// False when there is no X display or no such window.
bool qV_QueryHostWindowSize(unsigned long hostWindow, int& width, int& height);

// With several X screens (one per monitor, as XScreenSaver and XSecureLock
// see them), the saver's window must be made on the host window's screen to
// go inside it: points DISPLAY at that screen and has SDL list only it.
// Nothing changes with one screen. Call before the video system starts.
void qV_FollowHostWindowScreen(unsigned long hostWindow);
// "host:7.1" for ("host:7", 1) or ("host:7.0", 1).
std::string qV_DisplayNameForScreen(const std::string& displayName, int screen);

// Hosts destroy their windows whenever they like, so requests naming them
// (or our child inside them) fail at any moment. From this call on such
// errors are noted instead of ending the process. Call before the video
// system starts: SDL hands errors it does not want to the handler it found
// at start-up, also while it closes its connections at the end.
void qV_KeepRunningOnXErrors();

// Makes the (still unmapped) SDL window a child of the host window, at its
// origin and size. False, with a log line, when the video driver is not X11
// or the host window is gone.
bool qV_AdoptIntoHostWindow(SDL_Window* window, unsigned long hostWindow);

// What the host's window looks like now.
enum class qV_HostFit {
    Same,    // unchanged; the saver's window covers it
    Resized, // another size: `width` and `height` tell it
    Gone     // the host window no longer exists
};

// Measures the host window and puts the saver's window back at its origin
// and size when anything moved it (SDL keeps positions of its own, in screen
// coordinates, and applies them on some calls).
qV_HostFit qV_FitToHostWindow(SDL_Window* window, unsigned long hostWindow, int knownWidth, int knownHeight,
                              int& width, int& height);

// Before the saver's window goes: the host's window may be gone already, or
// go while SDL tears ours down, and with it our window. SDL hides a window
// before destroying it and waits for the server's unmap notice, which never
// comes for a destroyed window. This unmaps the window ourselves (so SDL sees
// nothing to hide) and queues an unmap notice for SDL to find should it wait
// anyway; errors are tolerated throughout.
void qV_PrepareHostChildTeardown(SDL_Window* window);
// After the saver's window went: waits for the server's answers while errors
// are still tolerated, so none reaches a handler that ends the process.
void qV_SettleHostChildTeardown();
