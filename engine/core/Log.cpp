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
// bytes are shown as \xNN so they cannot drive a terminal or hide text.
// Line feeds and tabs stay, the engine's own reports use them.
bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f;
}

void EscapeControlBytes(std::string& line) {
    size_t first = 0;
    while (first < line.size() && !IsControl(static_cast<unsigned char>(line[first])))
        ++first;
    if (first == line.size()) return;
    static const char kHex[] = "0123456789abcdef";
    std::string out = line.substr(0, first);
    for (size_t i = first; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (IsControl(c)) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    line = std::move(out);
}
} // namespace

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);
    EscapeControlBytes(line);
    line.push_back('\n');

    if (g_mirrorToStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (Sink()) Sink()(line);
}

qV_LogSink SetLogSink(qV_LogSink sink) {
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
