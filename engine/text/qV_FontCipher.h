#pragma once

#include <cstdint>
#include <vector>

// The ".qvfnt" cipher: font bytes shifted by a key stream that is re-derived
// every 35 bytes, plus one filler byte per block. The key belongs to the
// asset pipeline; it lives only in qV_FontCipher.cpp.
namespace qV_FontCipher {

// Plain font bytes from an enciphered file.
std::vector<uint8_t> Decipher(const std::vector<uint8_t>& enciphered);
// The file bytes for plain font bytes (what `qvtool font` writes).
std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain);

} // namespace qV_FontCipher
