/*
 * Implements the frame profile's counting and reporting. Each CountFrame stamps the processor and
 * wall clocks, and the first call also fixes the start of the measuring window. AverageMs divides
 * the per-phase totals that qV_ProfileScope adds by the frame count, and Report turns those
 * averages, the redrawn share and the processor share into text.
 */
#include "engine/facade/qV_FrameProfile.h"

#include <cstdio>

namespace {

// Indexed by Phase value, so the order must follow the enum from Scripts to Other.
constexpr const char* kPhaseNames[qV_FrameProfile::PhaseCount] = {
    "scripts", "scene process", "draw (batching)", "present (driver)", "wait", "other"};

} // namespace

// Every call overwrites the last stamps, but only the first call sets the first stamps too, so the
// window runs from the end of frame 1 to the end of the latest frame.
void qV_FrameProfile::CountFrame() {
    ++frames_;
    processorAtLast_ = std::clock();
    wallAtLast_ = std::chrono::steady_clock::now();
    if (frames_ == 1) {
        processorAtFirst_ = processorAtLast_;
        wallAtFirst_ = wallAtLast_;
    }
}

double qV_FrameProfile::ProcessorShare() const {
    const std::chrono::duration<double> wall = wallAtLast_ - wallAtFirst_;
    // With one frame the two stamps coincide. Example: 1.5 s of processor over 1.0 s of wall time
    // gives 150, more than one core busy.
    if (frames_ < 2 || wall.count() <= 0.0) return -1.0;
    const double processor = static_cast<double>(processorAtLast_ - processorAtFirst_) / CLOCKS_PER_SEC;
    return 100.0 * processor / wall.count();
}

double qV_FrameProfile::AverageMs(Phase phase) const {
    if (frames_ == 0) return 0.0;
    // Totals are steady_clock ticks converted to double milliseconds; 120 ms over 60 frames gives
    // 2.0.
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
    // Work leaves out Wait; phases summing to 16.7 ms with 10 ms of wait give work 6.7 and 1000 /
    // 16.7 ≈ 59.9 frames/s.
    const double work = sum - AverageMs(Wait);
    std::snprintf(line, sizeof(line), "  %-18s %8.3f\n  %-18s %8.3f\n  %-18s %8.1f\n", "work", work, "frame",
                  sum, "frames/s", sum > 0.0 ? 1000.0 / sum : 0.0);
    out += line;
    // Printed only once AddRedrawn has counted some screen pixels.
    if (RedrawnShare() >= 0.0) {
        std::snprintf(line, sizeof(line), "  %-18s %8.1f %% of the screen's pixels a frame\n", "redrawn",
                      RedrawnShare());
        out += line;
    }
    const double share = ProcessorShare();
    if (share >= 0.0) {
        const std::chrono::duration<double> wall = wallAtLast_ - wallAtFirst_;
        std::snprintf(line, sizeof(line), "  %-18s %8.1f %% of one core over %.1f s\n", "processor", share,
                      wall.count());
        out += line;
    }
    return out;
}
