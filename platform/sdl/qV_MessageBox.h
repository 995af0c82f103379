#pragma once

#include <string>

enum class qV_MessageBoxIcon { Information, Error };

// Shows a message box with one OK button and waits for it. When no display
// can show it (no X server, the offscreen driver) the caption and the text go
// to stderr instead, so a user starting the program from a terminal still
// sees them. Returns whether a box was shown.
bool ShowMessageBox(const std::string& caption, const std::string& text, qV_MessageBoxIcon icon);
