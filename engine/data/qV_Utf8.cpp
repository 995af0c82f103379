#include "engine/data/qV_Utf8.h"

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// A value must lie above the limit for its count of continuation bytes, so
// over-long forms and stray continuation bytes are rejected.
constexpr uint32_t kLowerLimit[4] = {0xFF, 0x7F, 0x7FF, 0xFFFF};
constexpr int kMaxContinuation = 3;

} // namespace

bool qV_DecodeUtf8At(std::string_view text, size_t& pos, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    int continuation = 0;
    for (unsigned bit = 0x40; bit != 0 && (lead & bit) != 0; bit >>= 1)
        ++continuation;
    if (continuation > kMaxContinuation) return false;
    // The lead byte's bits below its marker bits (the top bit, the 1-bits
    // and the terminating 0).
    uint32_t value = lead & (0x3Fu >> continuation);
    if (pos + 1 + static_cast<size_t>(continuation) > text.size()) return false;
    for (int i = 1; i <= continuation; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
        if (byte < 0x80 || byte > 0xBF) return false;
        value = (value << 6) | (byte & 0x3Fu);
    }
    if (value > kMaxCodePoint || value <= kLowerLimit[continuation]) return false;
    codePoint = value;
    pos += 1 + static_cast<size_t>(continuation);
    return true;
}

std::vector<int32_t> DecodeUtf8(const std::string& text) {
    std::vector<int32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        uint32_t code = 0;
        // A surrogate cannot be drawn: like a malformed byte it shows as the
        // replacement mark, and the bytes after its lead are looked at anew.
        if (!qV_DecodeUtf8At(text, i, code) || qV_IsSurrogate(code)) {
            out.push_back(0xFFFD);
            i = start + 1;
            continue;
        }
        out.push_back(static_cast<int32_t>(code));
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
