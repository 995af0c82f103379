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
