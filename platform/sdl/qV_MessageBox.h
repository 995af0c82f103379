#pragma once

#include <string>

enum class qV_MessageBoxIcon { Information, Error };

// Shows a message box with one OK button and waits for it. When no display
// can show it (no X server, the offscreen driver) the caption and the text go
// to stderr instead, so a user starting the program from a terminal still
// sees them. Returns whether a box was shown.
bool ShowMessageBox(const std::string& caption, const std::string& text, qV_MessageBoxIcon icon);

// Inside a saver host's window, on the root window or headless nobody can
// click a box, and one that waits for a click blocks the saver: with boxes
// off, ShowMessageBox writes the caption and the text as one log line
// instead ("Caption: text", line breaks as spaces).
void SetMessageBoxesShown(bool shown);
bool MessageBoxesShown();

// The one-line form of a message box's caption and text.
std::string MessageBoxLine(const std::string& caption, const std::string& text);
