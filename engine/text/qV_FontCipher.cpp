/*
 * Turns ".qvfnt" file bytes into font bytes and back. Both directions start a KeyStream from the
 * same assembled key and call Next at the start of each block, so the two sides use the same key
 * bytes for the same block offset. Each byte is shifted by its key byte modulo 256, and the filler
 * byte at block offset 35 is written by Encipher and dropped by Decipher.
 */
#include "engine/text/qV_FontCipher.h"

#include <array>
#include <string>

namespace {

constexpr size_t kKeyLength = 35;
// One block: 35 shifted bytes and one filler byte.
constexpr size_t kBlock = kKeyLength + 1;

// The key, put together at run time from eight pieces so it is not one
// string in the program.
std::string AssembleKey() {
    static constexpr const char* kPieces[8] = {"Quo",  "vixF",  "ont-", "Kite",
                                               "Mar7", "bleNi", "ght4", "Lantern"};
    std::string key;
    for (const char* piece : kPieces)
        key += piece;
    return key;
}

class KeyStream {
  public:
    // Loads the key characters as unsigned values, so the recurrence in Next starts from
    // non-negative numbers.
    KeyStream() {
        const std::string key = AssembleKey();
        static_assert(kKeyLength == 35);
        for (size_t i = 0; i < kKeyLength; ++i)
            k_[i] = static_cast<int32_t>(static_cast<unsigned char>(key[i]));
    }

    // Derives the next 35 key bytes; 32-bit wrap-around, division toward zero.
    void Next() {
        // Each key position evolves on its own: k = 100 gives 100 + 20 - 20 = 100, then 500 + 50 -
        // 98 - 99 = 353, so the next state is 353 and the key byte is 97.
        for (size_t i = 0; i < kKeyLength; ++i) {
            const int32_t k = k_[i];
            // Sums and products are taken in uint32_t so overflow wraps instead of being
            // undefined; the divisions stay on the signed value.
            const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
            uint32_t v = u(k) + u(k / 100) * 20u - u(k / 10) * 2u;
            v = v * 5u + u(k / 2) - u(k / 7) * 7u - u(k / 3) * 3u;
            k_[i] = static_cast<int32_t>(v);
            bytes_[i] = static_cast<uint8_t>(v & 0xFFu);
        }
    }
    uint8_t operator[](size_t i) const { return bytes_[i]; }

  private:
    std::array<int32_t, kKeyLength> k_{};
    std::array<uint8_t, kKeyLength> bytes_{};
};

} // namespace

namespace qV_FontCipher {

std::vector<uint8_t> Decipher(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    // Each 36-byte block yields 35 bytes, so 72 input bytes give 70.
    out.reserve(in.size() - in.size() / kBlock);
    KeyStream key;
    for (size_t pos = 0; pos < in.size(); ++pos) {
        const size_t j = pos % kBlock;
        // Next runs at the start of every block, so even the first block uses derived bytes, not
        // the raw key.
        if (j == 0) key.Next();
        // Block offset 35 is the filler and is dropped.
        if (j < kKeyLength) out.push_back(static_cast<uint8_t>(in[pos] - key[j]));
    }
    return out;
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out;
    // At most one filler per block boundary: 70 plain bytes become 71, with the filler between the
    // two blocks and none at the end.
    out.reserve(plain.size() + plain.size() / kKeyLength + 1);
    KeyStream key;
    for (size_t pos = 0; pos < plain.size(); ++pos) {
        const size_t j = pos % kKeyLength;
        if (j == 0) {
            // Written before the next block's bytes, at block offset 35, where Decipher drops it.
            if (pos > 0) out.push_back(static_cast<uint8_t>(pos / kKeyLength)); // filler, dropped when read
            key.Next();
        }
        out.push_back(static_cast<uint8_t>(plain[pos] + key[j]));
    }
    return out;
}

} // namespace qV_FontCipher
