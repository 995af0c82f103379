#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The engine's one diagnostic channel. Formats like printf and appends a line
// feed; messages carry their own prefixes ("Error: ", "Warning: "). The line
// is one line: control bytes in it (line feeds and carriage returns too,
// which content could use to forge lines of its own) appear as \xNN.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For the engine's own reports that span lines: line feeds stay. Whatever
// content the text holds must have gone through EscapeLogText first.
void LogLines(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Content text as the log shows it: control bytes (line feeds included,
// tabs not) as \xNN.
std::string EscapeLogText(std::string_view text);

// Longer lines are cut (a script can hand the log any amount of text).
constexpr size_t kMaxLogLineBytes = size_t{1} << 18;

// Where finished lines go (the text includes the trailing line feed). The
// file manager installs its log-file writer at start-up; tests capture lines.
using qV_LogSink = std::function<void(std::string_view line)>;

// Replaces the sink and returns the previous one.
qV_LogSink SetLogSink(qV_LogSink sink);

// Mirrors every line to stderr as well (developer option "--log-stderr").
void SetLogMirrorToStderr(bool mirror);
bool IsLogMirroredToStderr();
