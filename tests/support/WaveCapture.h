#pragma once
// Reading back what OpenAL Soft's "wave" back end wrote for this test
// process (set up by the test main).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The process's wave file; empty when the caller chose another output.
const std::string& TestWaveFile();

struct WaveSamples {
    int rate = 0;
    std::vector<float> mono; // channels averaged, -1..1
};

// The 16-bit samples written so far (the data chunk's size is not trusted:
// the writer fills it in only when the device closes).
inline WaveSamples ReadWave(const std::string& path) {
    WaveSamples wave;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return wave;
    int channels = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[pos + 4], 4);
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && pos + 24 <= bytes.size()) {
            channels = bytes[pos + 10] | bytes[pos + 11] << 8;
            std::memcpy(&wave.rate, &bytes[pos + 12], 4);
            bits = bytes[pos + 22] | bytes[pos + 23] << 8;
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            if (channels < 1 || bits != 16) return wave;
            const size_t frameBytes = static_cast<size_t>(channels) * 2;
            for (size_t p = pos + 8; p + frameBytes <= bytes.size(); p += frameBytes) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) {
                    int16_t v = 0;
                    std::memcpy(&v, &bytes[p + static_cast<size_t>(c) * 2], 2);
                    sum += static_cast<float>(v) / 32768.0f;
                }
                wave.mono.push_back(sum / static_cast<float>(channels));
            }
            return wave;
        }
        pos += 8 + size + (size & 1);
    }
    return wave;
}

// Largest magnitude in [from, to) (sample indices, clamped).
inline float Peak(const std::vector<float>& s, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// Index of the first sample louder than threshold at or after from, or size().
inline size_t FirstLoud(const std::vector<float>& s, float threshold, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i]) > threshold) return i;
    return s.size();
}
