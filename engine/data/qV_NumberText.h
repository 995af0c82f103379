#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Locale-independent number reading and writing shared by the data values
// and the JSON reader. Scripts may change the C locale (os.setlocale), so
// nothing here goes through strtod or printf.

// Reads an optional sign, digits, an optional fraction after a period and an
// optional exponent (e or E, optional sign, digits) from the start of the
// text, stopping at the first byte that does not fit. Returns the number of
// bytes read, 0 when there is no number there (out is then 0). Magnitudes
// beyond the double range read as infinity, tiny ones as zero.
size_t ParseLeadingReal(std::string_view text, double& out);

// The leading integer after white space: optional sign and decimal digits,
// 0 without digits; saturates at the 32-bit range instead of wrapping.
int32_t LeadingInt32(std::string_view text);

// The leading real number after white space, 0 when there is none.
double LeadingReal(std::string_view text);

// printf "%g" and "%f" in the C locale.
std::string FormatGeneral(double value);
std::string FormatFixed(double value);
