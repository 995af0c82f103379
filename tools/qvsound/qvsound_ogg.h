#pragma once
// Ogg Vorbis encoding of synthesised samples (libvorbisenc), for the demo's
// sounds and the tests' sound files.

#include <cstdint>
#include <vector>

// Interleaved samples in -1..1; channels 1 or 2. quality is vorbisenc's
// variable-bitrate quality, -0.1..1. Empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, long rate,
                                     float quality = 0.4f);
