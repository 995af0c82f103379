/*
 * Synthesises the harbour and snowfall sounds as mono float samples at kDemoSoundRate. Noise and
 * LowPass are per-call sample generators that carry state from one sample to the next, so each
 * must be run once per sample in order. ShapedNoise passes noise through two low-pass stages and a
 * high-pass, shapes it with time-varying level and cutoff functions, renders two extra seconds,
 * and hands the result to Loop to cross-fade the seam. Strike adds decaying sine partials into a
 * double buffer, which the bell and music box sum before converting to float.
 */
#include "qvsound_scenes.h"

#include "qvsound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A seeded noise source, -1..1.
class Noise {
  public:
    // Multiplying by the constant spreads small neighbouring seeds far apart in the xorshift
    // state.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The low 24 bits divided by 2^23 span 0 to just under 2, so the result runs from -1 to
        // just under 1.
        return static_cast<double>(state_ & 0xffffff) / 8388608.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// A one-pole low-pass filter.
class LowPass {
  public:
    double Run(double in, double cutoffHz) {
        // The coefficient is recomputed on every sample because the cutoff may change over time.
        // For example, 500 Hz at 22050 Hz gives a = 1 - exp(-0.1425) ≈ 0.133.
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kDemoSoundRate);
        state_ += a * (in - state_);
        return state_;
    }

  private:
    double state_ = 0.0;
};

// Makes samples [0, length) loop: the samples after the loop's end are
// cross-faded into its head, so its last sample leads into its first.
std::vector<float> Loop(const std::vector<double>& samples, size_t length, size_t fade) {
    // samples must hold at least length + fade values, because the head reads samples[length + i].
    std::vector<float> out(length);
    for (size_t i = 0; i < length; ++i) {
        double v = samples[i];
        if (i < fade) {
            // At i = 0 the weight is 0, so out[0] is samples[length], the sample that continues
            // straight on from samples[length - 1]. The weight reaches nearly 1 by the end of the
            // fade.
            const double w = static_cast<double>(i) / static_cast<double>(fade);
            v = samples[i] * w + samples[length + i] * (1.0 - w);
        }
        out[i] = static_cast<float>(v);
    }
    return out;
}

// Filtered noise shaped by `level(t)` and `cutoff(t)`, looped over seconds.
template <class Level, class Cutoff>
std::vector<float> ShapedNoise(int seconds, uint32_t seed, Level level, Cutoff cutoff, double highPassHz) {
    const size_t length = static_cast<size_t>(kDemoSoundRate) * static_cast<size_t>(seconds);
    // The fade is 2 seconds, 44100 samples, so the buffer is rendered that much longer than the
    // loop.
    const size_t fade = static_cast<size_t>(kDemoSoundRate) * 2;
    std::vector<double> samples(length + fade);
    Noise noise(seed);
    LowPass low1, low2, rumble;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        // Two one-pole stages in series make a steeper roll-off above the cutoff than one stage
        // alone.
        const double lp = low2.Run(low1.Run(noise.Next(), cutoff(t)), cutoff(t));
        // Subtracting a low-passed copy acts as a high-pass at highPassHz, which leaves a band
        // between that and the cutoff.
        const double band = lp - rumble.Run(lp, highPassHz);
        samples[i] = band * level(t);
    }
    return Loop(samples, length, fade);
}

double Swell(double t, double period, double phase) {
    return 0.5 + 0.5 * std::sin(2.0 * kPi * t / period + phase);
}

// A decaying partial set started at `start` seconds, added into out.
void Strike(std::vector<double>& out, double start, double hz, const double (*partials)[3], size_t count,
            double level) {
    // The start is truncated to a whole sample. Partials are summed from there to the end of out,
    // so a start past the end adds nothing.
    const size_t from = static_cast<size_t>(start * kDemoSoundRate);
    for (size_t i = from; i < out.size(); ++i) {
        const double t = static_cast<double>(i - from) / kDemoSoundRate;
        // The onset ramps linearly over 3 ms, about 66 samples, so the strike starts without a
        // click.
        const double attack = std::min(1.0, t / 0.003);
        double sum = 0.0;
        for (size_t p = 0; p < count; ++p)
            sum += partials[p][1] * std::exp(-partials[p][2] * t) *
                   std::sin(2.0 * kPi * hz * partials[p][0] * t);
        out[i] += level * attack * sum;
    }
}

} // namespace

std::vector<float> SynthSea(int seconds) {
    // Waves every 8 and 12 seconds; both divide the loop of 24.
    return ShapedNoise(
        seconds, 3,
        [](double t) {
            return 0.55 *
                   (0.35 + 0.65 * std::pow(Swell(t, 8.0, 0.0), 2.0) * (0.6 + 0.4 * Swell(t, 12.0, 1.0)));
        },
        [](double t) { return 500.0 + 1400.0 * std::pow(Swell(t, 8.0, -0.4), 2.0); }, 90.0);
}

std::vector<float> SynthPad(int seconds, const std::vector<double>& voices) {
    const size_t frames = static_cast<size_t>(kDemoSoundRate) * static_cast<size_t>(seconds);
    std::vector<float> out(frames);
    const double level = 0.05;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        double sum = 0.0;
        for (size_t v = 0; v < voices.size(); ++v) {
            // Rounding to whole cycles over the loop lets each voice join its start. For example,
            // 164.81 Hz over 16 s becomes 2637 / 16 = 164.8125 Hz.
            const double f = std::round(voices[v] * seconds) / seconds;
            const double phase = 2.0 * kPi * static_cast<double>(v) / static_cast<double>(voices.size());
            // The swell completes one cycle per loop. The phase offsets spread the voices' peaks
            // evenly around it.
            const double swell = 0.55 + 0.45 * std::sin(2.0 * kPi * t / seconds + phase);
            sum += swell * (std::sin(2.0 * kPi * f * t) + 0.2 * std::sin(4.0 * kPi * f * t));
        }
        out[i] = static_cast<float>(level * sum);
    }
    return out;
}

std::vector<float> SynthBell() {
    // 5 seconds at 22050 Hz is 110250 samples.
    std::vector<double> out(static_cast<size_t>(kDemoSoundRate * 5.0));
    // The hum, the prime, a minor third, the fifth and the nominal of a bell.
    static const double partials[][3] = {{0.5, 0.5, 0.5}, {1.0, 1.0, 0.8},  {1.19, 0.5, 1.1},
                                         {1.5, 0.3, 1.4}, {2.0, 0.35, 1.7}, {2.74, 0.12, 2.6}};
    Strike(out, 0.0, 392.0, partials, std::size(partials), 0.12);
    std::vector<float> samples(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        samples[i] = static_cast<float>(
            out[i] * std::min(1.0, static_cast<double>(out.size() - i) / (kDemoSoundRate * 0.5)));
    return samples;
}

std::vector<float> SynthWind(int seconds) {
    return ShapedNoise(
        seconds, 5,
        [](double t) { return 0.5 * (0.4 + 0.6 * Swell(t, 10.0, 0.0) * (0.7 + 0.3 * Swell(t, 5.0, 2.0))); },
        [](double t) { return 250.0 + 500.0 * Swell(t, 10.0, 0.3); }, 60.0);
}

std::vector<float> SynthMusicBox() {
    // Two phrases of a pentatonic tune, then rest; the loop is 20 seconds.
    constexpr double kLoop = 20.0;
    std::vector<double> out(static_cast<size_t>(kDemoSoundRate * kLoop));
    static const double tine[][3] = {{1.0, 1.0, 1.6}, {3.0, 0.18, 4.0}, {5.93, 0.06, 7.0}};
    const double notes[][2] = {{0.0, 659.3},  {0.6, 784.0}, {1.2, 880.0},  {2.1, 784.0},  {2.7, 659.3},
                               {3.6, 587.3},  {4.5, 523.3}, {5.4, 587.3},  {6.0, 659.3},  {7.2, 523.3},
                               {9.0, 440.0},  {9.6, 523.3}, {10.2, 587.3}, {11.1, 659.3}, {11.7, 587.3},
                               {12.6, 523.3}, {13.8, 440.0}};
    for (const auto& note : notes)
        Strike(out, note[0] + 0.5, note[1], tine, std::size(tine), 0.1);
    std::vector<float> samples(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        samples[i] = static_cast<float>(out[i]);
    return samples;
}

std::vector<float> SynthGust() {
    constexpr double kSeconds = 7.0;
    const size_t frames = static_cast<size_t>(kDemoSoundRate * kSeconds);
    std::vector<float> out(frames);
    Noise noise(9);
    LowPass low1, low2, rumble;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        // The envelope rises as t^1.5 to 1 at 2.5 s, then decays exponentially, down to about
        // 0.017 by 7 s.
        const double envelope = t < 2.5 ? std::pow(t / 2.5, 1.5) : std::exp(-(t - 2.5) * 0.9);
        const double cutoff = 300.0 + 900.0 * envelope;
        const double lp = low2.Run(low1.Run(noise.Next(), cutoff), cutoff);
        // The final factor fades the last 0.3 s linearly to zero at the end of the buffer.
        out[i] = static_cast<float>(0.9 * envelope * (lp - rumble.Run(lp, 80.0)) *
                                    std::min(1.0, (kSeconds - t) / 0.3));
    }
    return out;
}
