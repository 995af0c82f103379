#include "engine/facade/qV_FrameProfile.h"

#include <cstdio>

namespace {

constexpr const char* kPhaseNames[qV_FrameProfile::PhaseCount] = {
    "scripts", "scene process", "draw (batching)", "present (driver)", "wait", "other"};

} // namespace

double qV_FrameProfile::AverageMs(Phase phase) const {
    if (frames_ == 0) return 0.0;
    const std::chrono::duration<double, std::milli> total = totals_[static_cast<size_t>(phase)];
    return total.count() / static_cast<double>(frames_);
}

std::string qV_FrameProfile::Report() const {
    std::string out;
    char line[128];
    std::snprintf(line, sizeof(line), "frame profile: %lld frames, milliseconds per frame\n",
                  static_cast<long long>(frames_));
    out += line;
    double sum = 0.0;
    for (int p = 0; p < PhaseCount; ++p) {
        const double ms = AverageMs(static_cast<Phase>(p));
        sum += ms;
        std::snprintf(line, sizeof(line), "  %-18s %8.3f\n", kPhaseNames[p], ms);
        out += line;
    }
    const double work = sum - AverageMs(Wait);
    std::snprintf(line, sizeof(line), "  %-18s %8.3f\n  %-18s %8.3f\n  %-18s %8.1f\n", "work", work, "frame",
                  sum, "frames/s", sum > 0.0 ? 1000.0 / sum : 0.0);
    out += line;
    return out;
}
