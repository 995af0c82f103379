#pragma once

// Fuzz inputs are malformed on purpose: the log lines they cause would only
// slow the run and bury its report.

#include "engine/core/Log.h"

#include <string_view>

inline void QuietFuzzLog() {
    static const bool quiet = [] {
        SetLogSink([](std::string_view) {});
        SetLogMirrorToStderr(false);
        return true;
    }();
    (void)quiet;
}
