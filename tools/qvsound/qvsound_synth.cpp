#include "qvsound_synth.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A frequency rounded to whole cycles over the loop.
double LoopFrequency(double hz, int seconds) {
    return std::round(hz * seconds) / seconds;
}

} // namespace

std::vector<float> SynthAmbient(int seconds) {
    const size_t frames = static_cast<size_t>(kDemoSoundRate) * static_cast<size_t>(seconds);
    std::vector<float> out(frames);
    // A soft A-minor pad with a fifth above, each voice swelling in turn.
    const double voices[] = {110.0, 164.81, 220.0, 261.63, 329.63};
    const double level = 0.06;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        double sum = 0.0;
        for (size_t v = 0; v < std::size(voices); ++v) {
            const double f = LoopFrequency(voices[v], seconds);
            const double phase = 2.0 * kPi * static_cast<double>(v) / std::size(voices);
            const double swell = 0.6 + 0.4 * std::sin(2.0 * kPi * t / seconds + phase);
            // A touch of the octave makes it less of a pure test tone.
            sum += swell * (std::sin(2.0 * kPi * f * t) + 0.25 * std::sin(4.0 * kPi * f * t));
        }
        out[i] = static_cast<float>(level * sum);
    }
    return out;
}

std::vector<float> SynthChime() {
    const double seconds = 2.0;
    const size_t frames = static_cast<size_t>(kDemoSoundRate * seconds);
    std::vector<float> out(frames);
    // Inharmonic partials of a small bell, the higher ones dying sooner.
    const struct {
        double ratio, level, decay;
    } partials[] = {{1.0, 1.0, 2.2}, {2.76, 0.45, 3.5}, {5.40, 0.25, 5.0}, {8.93, 0.12, 7.0}};
    const double base = 1318.5; // E6
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        const double attack = std::min(1.0, t / 0.004);
        double sum = 0.0;
        for (const auto& p : partials)
            sum += p.level * std::exp(-p.decay * t) * std::sin(2.0 * kPi * base * p.ratio * t);
        out[i] = static_cast<float>(0.18 * attack * sum);
    }
    return out;
}
