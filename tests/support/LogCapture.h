/*
 * Swaps in a log sink that stores every line while the capture lives, keeping the previous sink
 * and putting it back on destruction.
 */
#pragma once

#include "engine/core/Log.h"

#include <algorithm>
#include <string>
#include <vector>

// Collects every log line (without its line feed) while alive.
class LogCapture {
  public:
    LogCapture() {
        previous_ = SetLogSink([this](std::string_view line) {
            // Only one trailing line feed is stripped; an empty line is stored as an empty string.
            if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
            lines_.emplace_back(line);
        });
    }
    // The saved sink is moved back, so logging goes wherever it went before.
    ~LogCapture() { SetLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    bool Contains(std::string_view text) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

  private:
    std::vector<std::string> lines_;
    qV_LogSink previous_;
};
