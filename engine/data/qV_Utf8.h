#pragma once

#include <cstdint>
#include <string>
#include <vector>

// UTF-8 to code points; a malformed sequence (bad lead or continuation
// byte, overlong form, surrogate, beyond U+10FFFF) gives U+FFFD and moves on
// by one byte.
std::vector<int32_t> DecodeUtf8(const std::string& text);
// Appends one code point as UTF-8; values beyond U+10FFFF append nothing.
void AppendUtf8(std::string& out, uint32_t cp);
