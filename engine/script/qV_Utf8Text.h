#pragma once
// Code-point text operations behind qv.utf8. Texts are UTF-8 byte strings;
// indices are 0-based code point positions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv_utf8 {

// Find results below zero.
constexpr int32_t kNotFound = -1;
constexpr int32_t kPatternHeadInvalid = -2;
constexpr int32_t kTextInvalid = -3;
constexpr int32_t kPatternInvalid = -4;

// Decodes the whole text into code points. False when any byte sequence
// breaks the engine's decoding rule (qV_DecodeUtf8At: over-long forms, stray
// or missing continuation bytes, values above U+10FFFF); surrogate values
// are accepted.
bool Decode(std::string_view text, std::vector<uint32_t>& codePoints);

// Number of code points, -1 for an invalid text.
int32_t Len(std::string_view text);

// Index of the first match at or after start (which may be negative), or one
// of the negative codes above.
int32_t Find(std::string_view text, std::string_view pattern, int32_t start);

// Index of the last match, overlapping matches included; negative as Find.
int32_t FindLast(std::string_view text, std::string_view pattern);

// Every match replaced from left to right without overlap; text a
// replacement inserted is not searched again. Returns the text unchanged
// when any of the three is invalid or the pattern is empty.
std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement);

// Code points first..last inclusive, as script positions: 1-based when
// positive, counted from the end when negative (-1 is the last); neither is 0.
std::string Sub(std::string_view text, int32_t first, int32_t last);

} // namespace qv_utf8
