#pragma once

#include <string>

class Canvas;

// Writes the canvas as an 8-bit RGBA PNG; false with a message on stderr
// when the file cannot be written.
bool WritePng(const Canvas& canvas, const std::string& path);
