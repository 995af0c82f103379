#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Where the main loop's time goes, phase by phase, averaged over the frames
// run. Off by default: a disabled profile reads no clock at all.
class qV_FrameProfile {
  public:
    enum Phase { Scripts, Scene, Draw, Present, Wait, Other, PhaseCount };

    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    void Add(Phase phase, std::chrono::steady_clock::duration spent) {
        totals_[static_cast<size_t>(phase)] += spent;
    }
    // Ends a frame. The first one also starts the processor-time measure, so
    // loading the game does not count.
    void CountFrame();
    int64_t Frames() const { return frames_; }
    // Pixels a frame drew again, of the screen's pixels.
    void AddRedrawn(size_t pixels, size_t screen) {
        redrawn_ += static_cast<double>(pixels);
        screenPixels_ += static_cast<double>(screen);
    }
    // Per cent of the screen's pixels drawn per frame; -1 before any.
    double RedrawnShare() const { return screenPixels_ > 0 ? 100.0 * redrawn_ / screenPixels_ : -1.0; }
    // Average milliseconds per frame spent in `phase`; 0 before any frame.
    double AverageMs(Phase phase) const;
    // The process's processor time (all its threads: the software renderer
    // draws on several) over the wall time since the first frame ended, in
    // per cent of one core; -1 before a second frame.
    double ProcessorShare() const;
    // One line per phase plus the frame total, the frame rate it implies
    // and the processor share.
    std::string Report() const;

  private:
    bool enabled_ = false;
    int64_t frames_ = 0;
    double redrawn_ = 0, screenPixels_ = 0;
    std::array<std::chrono::steady_clock::duration, PhaseCount> totals_{};
    std::clock_t processorAtFirst_ = 0;
    std::chrono::steady_clock::time_point wallAtFirst_{};
    std::clock_t processorAtLast_ = 0;
    std::chrono::steady_clock::time_point wallAtLast_{};
};

// Adds the time from construction to destruction to one phase, when enabled.
class qV_ProfileScope {
  public:
    qV_ProfileScope(qV_FrameProfile& profile, qV_FrameProfile::Phase phase)
        : profile_(profile.Enabled() ? &profile : nullptr), phase_(phase) {
        if (profile_) start_ = std::chrono::steady_clock::now();
    }
    ~qV_ProfileScope() {
        if (profile_) profile_->Add(phase_, std::chrono::steady_clock::now() - start_);
    }
    qV_ProfileScope(const qV_ProfileScope&) = delete;
    qV_ProfileScope& operator=(const qV_ProfileScope&) = delete;

  private:
    qV_FrameProfile* profile_;
    qV_FrameProfile::Phase phase_;
    std::chrono::steady_clock::time_point start_{};
};
