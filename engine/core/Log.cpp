/*
 * Formats each log line with vsnprintf and cuts it to kMaxLogLineBytes, noting the full length. It
 * then escapes control bytes, appends a line feed, and writes the line to stderr when mirroring is
 * on and to the installed sink when there is one. Log escapes line feeds as well, while LogLines
 * keeps them. The sink lives in a function-local static that SetLogSink swaps.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
qV_LogSink& Sink() {
    static qV_LogSink sink;
    return sink;
}
bool g_mirrorToStderr = false;

// Content (file names, script errors, texts) reaches the log: its control
// bytes are shown as \xNN so they cannot drive a terminal, hide text or
// start a line of their own. Tabs stay; the engine's own multi-line reports
// keep their line feeds (LogLines).
bool IsControl(unsigned char c, bool keepLineFeeds) {
    if (c == '\t') return false;
    if (c == '\n') return !keepLineFeeds;
    return c < 0x20 || c == 0x7f;
}

void EscapeControlBytes(std::string& line, bool keepLineFeeds) {
    size_t first = 0;
    // The first scan finds the first control byte; a line without any is left as it is, with no
    // copy made.
    while (first < line.size() && !IsControl(static_cast<unsigned char>(line[first]), keepLineFeeds))
        ++first;
    if (first == line.size()) return;
    static const char kHex[] = "0123456789abcdef";
    std::string out = line.substr(0, first);
    for (size_t i = first; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (IsControl(c, keepLineFeeds)) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            // For example, a carriage return (0x0d) becomes the four characters \x0d: kHex[0]
            // followed by kHex[13].
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    line = std::move(out);
}

std::string Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures the length, on a copy, because a va_list can be consumed only
    // once. A negative result (a formatting error) or zero length gives an empty line.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        // Passing size + 1 lets vsnprintf write its terminating null into the byte that
        // std::string keeps after its contents.
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    return line;
}

void Write(std::string line, bool keepLineFeeds) {
    // The cut comes before escaping, so a line made only of control bytes can grow to four times
    // the limit once each byte becomes \xNN.
    if (line.size() > kMaxLogLineBytes) {
        const size_t total = line.size();
        line.resize(kMaxLogLineBytes);
        // For example, a 300000-byte line keeps its first 262144 bytes followed by "... (300000
        // bytes)".
        line += "... (" + std::to_string(total) + " bytes)";
    }
    EscapeControlBytes(line, keepLineFeeds);
    line.push_back('\n');
    if (g_mirrorToStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (Sink()) Sink()(line);
}
} // namespace

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    Write(std::move(line), false);
}

void LogLines(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Write(std::move(text), true);
}

std::string EscapeLogText(std::string_view text) {
    std::string out(text);
    EscapeControlBytes(out, false);
    return out;
}

qV_LogSink SetLogSink(qV_LogSink sink) {
    // The previous sink is returned so the caller can put it back, as tests capturing lines would.
    qV_LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void SetLogMirrorToStderr(bool mirror) {
    g_mirrorToStderr = mirror;
}
bool IsLogMirroredToStderr() {
    return g_mirrorToStderr;
}
