#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The engine's one UTF-8 decoding rule. A sequence is malformed when its
// lead byte is a continuation byte or announces more than three continuation
// bytes, a continuation byte is missing or stray, the form is over-long, or
// the value lies beyond U+10FFFF. Surrogate values (U+D800..U+DFFF) are
// well-formed here; what a caller does with them is its own choice.
//
// Decodes one code point at pos and moves pos past it; false (pos unmoved)
// when the bytes there are malformed.
bool qV_DecodeUtf8At(std::string_view text, size_t& pos, uint32_t& codePoint);

inline bool qV_IsSurrogate(uint32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

// UTF-8 to drawable code points; a malformed sequence or a surrogate gives
// U+FFFD and moves on by one byte.
std::vector<int32_t> DecodeUtf8(const std::string& text);
// Appends one code point as UTF-8; values beyond U+10FFFF append nothing.
void AppendUtf8(std::string& out, uint32_t cp);
