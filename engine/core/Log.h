#pragma once

#include <functional>
#include <string_view>

// The engine's one diagnostic channel. Formats like printf and appends a line
// feed; messages carry their own prefixes ("Error: ", "Warning: ").
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where finished lines go (the text includes the trailing line feed). The
// file manager installs its log-file writer at start-up; tests capture lines.
using qV_LogSink = std::function<void(std::string_view line)>;

// Replaces the sink and returns the previous one.
qV_LogSink SetLogSink(qV_LogSink sink);

// Mirrors every line to stderr as well (developer option "--log-stderr").
void SetLogMirrorToStderr(bool mirror);
bool IsLogMirroredToStderr();
