/*
 * Reads and writes numbers without the C locale: a hand-written scan finds where a number ends,
 * std::from_chars converts it, and std::to_chars formats with six digits of precision.
 * ParseLeadingReal is the core reader, and LeadingReal skips white space and calls it.
 * LeadingInt32 scans on its own and saturates. IsOverflow sorts out-of-range reals into infinity
 * or zero by estimating their decimal exponent from the text.
 */
#include "engine/data/qV_NumberText.h"

#include <charconv>
#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view SkipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Rough decimal exponent of a mantissa/exponent text that from_chars found
// out of range: only its sign matters, to tell overflow from underflow.
bool IsOverflow(std::string_view number) {
    size_t i = 0;
    int64_t magnitude = 0;
    bool seenNonZero = false;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
        if (number[i] != '0') seenNonZero = true;
        if (seenNonZero) ++magnitude;
    }
    if (i < number.size() && number[i] == '.') {
        // Integer digits from the first non-zero one on each add one to the magnitude. Fraction
        // digits before the first non-zero one, and that one too, each subtract one, so "0.001"
        // gives -3. Later digits cannot change the sign and are skipped below.
        for (++i; i < number.size() && IsDigit(number[i]); ++i) {
            if (seenNonZero) break;
            --magnitude;
            if (number[i] != '0') seenNonZero = true;
        }
        while (i < number.size() && IsDigit(number[i]))
            ++i;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        int64_t exponent = 0;
        for (; i < number.size() && IsDigit(number[i]); ++i)
            if (exponent < 100000000) exponent = exponent * 10 + (number[i] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

size_t ParseLeadingReal(std::string_view text, double& out) {
    out = 0;
    size_t i = 0;
    bool negative = false;
    // The sign is taken here and applied at the end, because from_chars rejects a leading plus
    // sign.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t mantissaStart = i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    // Digits are counted over both parts, so "." or "+" alone reads 0 bytes, while ".5" and "5."
    // are numbers.
    if (digits == 0) return 0;
    // The exponent is consumed only when a digit follows the e and its sign, so "2e+x" stops after
    // "2" and returns 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    const std::string_view number = text.substr(mantissaStart, i - mantissaStart);
    double value = 0;
    const auto result =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    // On out-of-range input from_chars leaves value untouched, so the estimated magnitude's sign
    // picks infinity or zero.
    if (result.ec == std::errc::result_out_of_range)
        value = IsOverflow(number) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0;
    out = negative ? -value : value;
    // The count includes the sign: "-2.5e3x" sets out to -2500 and returns 6.
    return i;
}

int32_t LeadingInt32(std::string_view text) {
    text = SkipSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Each digit step clamps here, so the int64 never overflows and the result still lands outside
    // the 32-bit range. "-99999999999" returns the int32 minimum.
    constexpr int64_t bound = int64_t{1} << 32; // beyond either end of the 32-bit range
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > bound) value = bound;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

double LeadingReal(std::string_view text) {
    double value = 0;
    ParseLeadingReal(SkipSpace(text), value);
    return value;
}

namespace {
std::string Format(double value, std::chars_format format) {
    char buffer[400]; // "%f" of the largest double needs 316 bytes
    // Precision 6 matches printf's default for %g and %f. A failed conversion gives an empty
    // string.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}
} // namespace

std::string FormatGeneral(double value) {
    return Format(value, std::chars_format::general);
}
std::string FormatFixed(double value) {
    return Format(value, std::chars_format::fixed);
}
