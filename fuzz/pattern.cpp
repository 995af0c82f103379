// Feeds arbitrary patterns and subjects to the engine's pattern matcher, the
// way string.find and gsub use it: every start position, every capture read
// back, a small step budget.
#include "engine/script/qV_PatternMatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "pattern \0 subject"; the matcher wants a zero byte after each.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string subject = split == std::string::npos ? std::string() : input.substr(split + 1);
    qv_pattern::Matcher m(subject.data(), subject.size(), pattern.data(), pattern.size(), 200000);
    size_t seen = 0;
    for (const char* start = subject.data(); start <= m.subjectEnd; ++start) {
        const char* end = m.MatchAt(start, pattern.data());
        if (m.failure != qv_pattern::Failure::None) break;
        if (!end) continue;
        seen += static_cast<size_t>(end - start);
        for (int i = 0; i < m.level; ++i)
            if (m.captures[i].length > 0)
                seen += static_cast<size_t>(m.captures[i].start[m.captures[i].length - 1]);
    }
    // Kept observable, so the reads of every capture are not optimised away.
    static volatile size_t sink = 0;
    sink = sink + seen;
    return 0;
}
