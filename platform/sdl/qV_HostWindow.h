#pragma once

// Drawing inside a saver host's window. XScreenSaver and XSecureLock create
// one window per monitor and start a saver for each; the saver puts its own
// OpenGL window inside the host's window as a child (its own visual and
// context, so nothing depends on how the host made its window) and keeps it
// the host window's size.

// SDL types stay out of this header: the program includes it.
struct SDL_Window;

// Size of an X11 window, through a connection of its own (before SDL runs).
// False when there is no X display or no such window.
bool qV_QueryHostWindowSize(unsigned long hostWindow, int& width, int& height);

// Makes the (still unmapped) SDL window a child of the host window, at its
// origin and size. False, with a log line, when the video driver is not X11
// or the host window is gone.
bool qV_AdoptIntoHostWindow(SDL_Window* window, unsigned long hostWindow);

// The host window's current size through the SDL window's display; false
// when the host window no longer exists.
bool qV_HostWindowSize(SDL_Window* window, unsigned long hostWindow, int& width, int& height);

// Before the saver's window goes: the host's window may be gone already, and
// with it the saver's child window. Keeps X errors from ending the process
// while SDL tears the window down, and, when the window is gone, hands SDL
// the unmap notice it would otherwise wait for forever.
void qV_PrepareHostChildTeardown(SDL_Window* window);
// After the saver's window went: waits for the server's answers while errors
// are still tolerated, so none reaches the default handler when SDL closes
// its display connection.
void qV_SettleHostChildTeardown();
