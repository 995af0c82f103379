#include "engine/script/qV_Utf8Text.h"

#include "engine/data/qV_Utf8.h"

#include <algorithm>
#include <cstddef>

namespace qv_utf8 {
namespace {

// Decodes the text and notes where each code point begins, with the text's
// size as the last entry; false for an invalid text.
bool DecodeWithOffsets(std::string_view text, std::vector<uint32_t>& cps, std::vector<size_t>& offsets) {
    offsets.clear();
    cps.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        offsets.push_back(pos);
        uint32_t cp = 0;
        if (!qV_DecodeUtf8At(text, pos, cp)) return false;
        cps.push_back(cp);
    }
    offsets.push_back(text.size());
    return true;
}

// Find over decoded code points: the search rule with its early end (a first
// code point too close to the end means no later match either).
int32_t FindDecoded(const std::vector<uint32_t>& text, const std::vector<uint32_t>& pattern, int64_t start) {
    const size_t textLen = text.size();
    const size_t patLen = pattern.size();
    for (size_t n = 0; n < textLen; ++n) {
        if (static_cast<int64_t>(n) < start || text[n] != pattern[0]) continue;
        if (n + patLen > textLen) return kNotFound;
        if (std::equal(pattern.begin() + 1, pattern.end(), text.begin() + static_cast<std::ptrdiff_t>(n) + 1))
            return static_cast<int32_t>(n);
    }
    return kNotFound;
}

// Decodes text and pattern for Find; a negative code when one is unusable.
int32_t DecodeForFind(std::string_view text, std::string_view pattern, std::vector<uint32_t>& textCps,
                      std::vector<uint32_t>& patternCps) {
    size_t pos = 0;
    uint32_t head = 0;
    if (!qV_DecodeUtf8At(pattern, pos, head)) return kPatternHeadInvalid;
    if (!Decode(text, textCps)) return kTextInvalid;
    if (!Decode(pattern, patternCps)) return kPatternInvalid;
    if (textCps.empty()) return kNotFound;
    return 0;
}

} // namespace

bool Decode(std::string_view text, std::vector<uint32_t>& codePoints) {
    codePoints.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = 0;
        if (!qV_DecodeUtf8At(text, pos, cp)) {
            codePoints.clear();
            return false;
        }
        codePoints.push_back(cp);
    }
    return true;
}

int32_t Len(std::string_view text) {
    int32_t count = 0;
    size_t pos = 0;
    uint32_t cp = 0;
    while (pos < text.size()) {
        if (!qV_DecodeUtf8At(text, pos, cp)) return -1;
        ++count;
    }
    return count;
}

int32_t Find(std::string_view text, std::string_view pattern, int32_t start) {
    if (pattern.empty()) return 0;
    std::vector<uint32_t> textCps, patternCps;
    const int32_t status = DecodeForFind(text, pattern, textCps, patternCps);
    if (status < 0) return status;
    return FindDecoded(textCps, patternCps, start);
}

int32_t FindLast(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) {
        const int32_t length = Len(text);
        return length < 0 ? kPatternHeadInvalid : length;
    }
    std::vector<uint32_t> textCps, patternCps;
    const int32_t status = DecodeForFind(text, pattern, textCps, patternCps);
    if (status < 0) return status;
    // Later searches see the same text and pattern, so they cannot fail
    // differently: the last match is the last successful search.
    int32_t result = FindDecoded(textCps, patternCps, 0);
    for (int32_t a = result; a >= 0;) {
        result = a;
        a = FindDecoded(textCps, patternCps, static_cast<int64_t>(a) + 1);
    }
    return result;
}

std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::vector<uint32_t> textCps, patternCps, replacementCps;
    std::vector<size_t> offsets;
    if (pattern.empty() || !DecodeWithOffsets(text, textCps, offsets) || !Decode(pattern, patternCps) ||
        !Decode(replacement, replacementCps))
        return std::string(text);
    // One left-to-right pass over the original code points: the same result
    // as searching again behind each inserted replacement, without copying
    // the whole text per match.
    std::string out;
    out.reserve(text.size());
    const size_t patLen = patternCps.size();
    size_t i = 0;
    while (i < textCps.size()) {
        if (i + patLen <= textCps.size() && std::equal(patternCps.begin(), patternCps.end(),
                                                       textCps.begin() + static_cast<std::ptrdiff_t>(i))) {
            out.append(replacement);
            i += patLen;
        } else {
            out.append(text.substr(offsets[i], offsets[i + 1] - offsets[i]));
            ++i;
        }
    }
    return out;
}

std::string Sub(std::string_view text, int32_t first, int32_t last) {
    std::vector<uint32_t> cps;
    std::vector<size_t> offsets;
    // An invalid text gives the empty string whatever the positions.
    if (!DecodeWithOffsets(text, cps, offsets)) return {};
    const int64_t length = static_cast<int64_t>(cps.size());
    int64_t i = first > 0 ? first - 1 : static_cast<int64_t>(first) + length;
    int64_t j = last > 0 ? last - 1 : static_cast<int64_t>(last) + length;
    // A position before the start counts from the start, as the language's
    // own string.sub does.
    i = std::max<int64_t>(i, 0);
    if (j < i || i >= length) return {};
    j = std::min(j, length - 1);
    const size_t from = offsets[static_cast<size_t>(i)];
    return std::string(text.substr(from, offsets[static_cast<size_t>(j) + 1] - from));
}

} // namespace qv_utf8
