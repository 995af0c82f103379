#pragma once

#include <string>

// Shows a message box with one OK button and waits for it; when no display
// can be opened the same text goes to stderr instead.
void ShowMessageBox(const std::string& caption, const std::string& text, bool isError = false);
