/*
 * Implements Lua-style pattern matching as a recursive backtracking matcher that charges every
 * step against a budget and consults a stop callback at intervals. It aborts by throwing a private
 * Abort, which is caught only in MatchAt. Match walks the pattern in a loop and handles captures,
 * anchors, %b, %f and back-references itself, leaving each single class with its quantifier to
 * Default. MaxExpand and MinExpand recurse into Match for the rest of the pattern. Captures live
 * in a fixed array indexed by level: they are opened and closed on the way down and undone as a
 * failing recursion returns.
 */
#include "engine/script/qV_PatternMatch.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace qv_pattern {

namespace {
constexpr char kEscape = '%';
// Any of these characters makes a pattern more than plain text (see HasNoSpecials).
constexpr char kSpecials[] = "^$*+?.([%-";
} // namespace

bool MatchClass(unsigned char c, unsigned char cl) {
    bool result;
    // Lowering the letter lets 'd' and 'D' share a class; upper case inverts the result at the
    // end.
    switch (std::tolower(cl)) {
    case 'a':
        result = std::isalpha(c) != 0;
        break;
    case 'c':
        result = std::iscntrl(c) != 0;
        break;
    case 'd':
        result = std::isdigit(c) != 0;
        break;
    case 'g':
        result = std::isgraph(c) != 0;
        break;
    case 'l':
        result = std::islower(c) != 0;
        break;
    case 'p':
        result = std::ispunct(c) != 0;
        break;
    case 's':
        result = std::isspace(c) != 0;
        break;
    case 'u':
        result = std::isupper(c) != 0;
        break;
    case 'w':
        result = std::isalnum(c) != 0;
        break;
    case 'x':
        result = std::isxdigit(c) != 0;
        break;
    case 'z': // the zero byte: old, still understood
        result = c == 0;
        break;
    default:
        // A non-class letter returns before the complement step, so "%." matches '.' and "%Q"
        // matches 'Q'.
        return cl == c; // not a class: the letter itself
    }
    // For example, "%D" on '5': isdigit is true, and 'D' is upper case, so the result is false.
    return std::isupper(cl) ? !result : result;
}

bool MatchBracketClass(unsigned char c, const char* p, const char* ec) {
    bool inSet = true;
    // p points at '[', so a '^' is at p[1]; stepping past it keeps the first ++p landing on the
    // set's first member.
    if (p[1] == '^') {
        inSet = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p))) return inSet;
        } else if (p[1] == '-' && p + 2 < ec) {
            const unsigned char low = static_cast<unsigned char>(*p);
            const unsigned char high = static_cast<unsigned char>(p[2]);
            p += 2;
            if (low <= c && c <= high) return inSet;
        } else if (static_cast<unsigned char>(*p) == c) {
            return inSet;
        }
    }
    // Nothing matched: false for a plain set, true for a negated one.
    return !inSet;
}

bool HasNoSpecials(const char* pattern, size_t length) {
    // The pattern may hold zero bytes: look at every zero-terminated piece.
    size_t at = 0;
    // strpbrk stops at a zero byte, so each piece is searched separately. For "a\0$" of length 3,
    // the pieces at 0 and 2 are searched and "$" is found.
    do {
        if (std::strpbrk(pattern + at, kSpecials)) return false;
        at += std::strlen(pattern + at) + 1;
    } while (at <= length);
    return true;
}

const char* FindPlain(const char* haystack, size_t length, const char* needle, size_t needleLength) {
    // An empty needle is found at the start.
    if (needleLength == 0) return haystack;
    if (needleLength > length) return nullptr;
    const char* last = haystack + (length - needleLength);
    for (const char* at = haystack; at <= last; ++at) {
        // memchr only searches the positions where the whole needle still fits, so the memcmp
        // after it stays inside the haystack.
        at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1));
        if (!at) return nullptr;
        if (std::memcmp(at + 1, needle + 1, needleLength - 1) == 0) return at;
    }
    return nullptr;
}

int64_t RelativePosition(int64_t position, size_t length) {
    if (position >= 0) return position;
    // The negation is done unsigned so that the most negative value cannot overflow. With length
    // 5: -1 gives 5, -5 gives 1, and -6 is clamped to 0.
    if (static_cast<uint64_t>(0) - static_cast<uint64_t>(position) > length) return 0;
    return static_cast<int64_t>(length) + position + 1;
}

Matcher::Matcher(const char* subjectStart, size_t subjectLength, const char* pattern, size_t patternLength,
                 uint64_t steps, StopCheck check, void* checkContext)
    : stepsLeft(steps), subject(subjectStart), subjectEnd(subjectStart + subjectLength),
      patternEnd(pattern + patternLength), check_(check), checkContext_(checkContext) {}

const char* Matcher::MatchAt(const char* s, const char* p) {
    // Level and depth are reset per call, but stepsLeft is not, so the step budget is shared by
    // every MatchAt on one Matcher.
    level = 0;
    depthLeft_ = kMaxMatchDepth;
    try {
        return Match(s, p);
    } catch (const Abort&) {
        return nullptr;
    }
}

void Matcher::Step(uint64_t count) {
    // An overrun spends what is left of the budget and counts it as taken.
    if (count > stepsLeft) {
        stepsTaken += stepsLeft;
        stepsLeft = 0;
        failure = Failure::OutOfSteps;
        throw Abort{};
    }
    stepsLeft -= count;
    stepsTaken += count;
    // untilCheck_ counts down across calls. When a step reaches it, it is reset to kStepsPerCheck
    // and the stop check runs.
    if (untilCheck_ > count) {
        untilCheck_ -= static_cast<uint32_t>(count);
        return;
    }
    untilCheck_ = kStepsPerCheck;
    if (check_) {
        if (const char* reason = check_(checkContext_)) {
            stopReason = reason;
            failure = Failure::Stopped;
            throw Abort{};
        }
    }
}

void Matcher::Fail(const char* text, int number) {
    // The message text is a format taking number, which is why the texts write "%%" for a literal
    // '%'; output longer than the buffer is cut.
    std::snprintf(message, sizeof message, text, number);
    failure = Failure::Pattern;
    throw Abort{};
}

const char* Matcher::ClassEnd(const char* p) {
    const char c = *p++;
    if (c == kEscape) {
        // A '%' as the pattern's last character has no class letter to take.
        if (p == patternEnd) Fail("malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        // The caret is skipped before the loop, so the character after it is also taken literally,
        // as in "[^]]".
        if (*p == '^') ++p;
        // The first character of a set is taken as it is, so "[]]" works.
        do {
            if (p == patternEnd) Fail("malformed pattern (missing ']')");
            // An escaped character is skipped, so "%]" does not end the set.
            if (*(p++) == kEscape && p < patternEnd) ++p;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

bool Matcher::SingleMatch(const char* s, const char* p, const char* ep) const {
    // Past the subject's end nothing matches, not even '.'.
    if (s >= subjectEnd) return false;
    const unsigned char c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return MatchClass(c, static_cast<unsigned char>(p[1]));
    case '[':
        // ep is one past the set, so ep - 1 is its closing ']'.
        return MatchBracketClass(c, p, ep - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

const char* Matcher::MatchBalance(const char* s, const char* p) {
    // "%b" needs two characters after it, the opening and the closing one.
    if (p >= patternEnd - 1) Fail("malformed pattern (missing arguments to '%%b')");
    if (s >= subjectEnd || *s != *p) return nullptr;
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    // For example, "%b()" on "(a(b))c": the depth goes 1, 2, 1, 0, and the end is returned at 'c'.
    while (++s < subjectEnd) {
        Step();
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

const char* Matcher::MaxExpand(const char* s, const char* p, const char* ep) {
    ptrdiff_t count = 0;
    while (SingleMatch(s + count, p, ep)) {
        Step();
        ++count;
    }
    // Longest first, then give back one at a time.
    for (; count >= 0; --count) {
        Step();
        if (const char* end = Match(s + count, ep + 1)) return end;
    }
    return nullptr;
}

const char* Matcher::MinExpand(const char* s, const char* p, const char* ep) {
    // Lazy: the rest of the pattern is tried before each further character is taken.
    for (;;) {
        Step();
        if (const char* end = Match(s, ep + 1)) return end;
        if (!SingleMatch(s, p, ep)) return nullptr;
        ++s;
    }
}

const char* Matcher::StartCapture(const char* s, const char* p, ptrdiff_t what) {
    if (level >= kMaxCaptures) Fail("too many captures");
    captures[level].start = s;
    captures[level].length = what;
    ++level;
    const char* end = Match(s, p);
    // Undoing the capture on failure keeps level counting only the captures on the path that is
    // still being tried.
    if (!end) --level; // undo the capture
    return end;
}

const char* Matcher::EndCapture(const char* s, const char* p) {
    int open = -1;
    // The innermost capture still open is the one closed, which makes nested captures pair
    // correctly.
    for (int i = level - 1; i >= 0; --i) {
        if (captures[i].length == kUnfinished) {
            open = i;
            break;
        }
    }
    if (open < 0) Fail("invalid pattern capture");
    captures[open].length = s - captures[open].start;
    const char* end = Match(s, p);
    // The capture is reopened so that backtracking can close it at another position.
    if (!end) captures[open].length = kUnfinished;
    return end;
}

const char* Matcher::MatchBackReference(const char* s, int digit) {
    // "%0" gives index -1 and is reported as "invalid capture index %0".
    const int index = digit - '1';
    if (index < 0 || index >= level || captures[index].length == kUnfinished)
        Fail("invalid capture index %%%d", index + 1);
    const ptrdiff_t length = captures[index].length;
    if (length < 0) return nullptr; // a position capture matches no text
    // The step cost grows with the length compared, so long back-references are charged fully.
    Step(static_cast<uint64_t>(length) + 1);
    if (subjectEnd - s >= length && std::memcmp(captures[index].start, s, static_cast<size_t>(length)) == 0)
        return s + length;
    return nullptr;
}

// A single character class with its optional quantifier. Sets again to
// true when matching goes on at the new s and p in the caller's loop.
const char* Matcher::Default(const char* s, const char*& p, bool& again) {
    // ep is just past the class, where its quantifier is, if there is one.
    const char* ep = ClassEnd(p);
    if (!SingleMatch(s, p, ep)) {
        // Quantifiers that accept nothing go on after it.
        if (*ep == '*' || *ep == '?' || *ep == '-') {
            p = ep + 1;
            again = true;
            return s;
        }
        return nullptr;
    }
    switch (*ep) {
    case '?':
        // '?' first tries with the character taken, then goes on without it in the caller's loop.
        if (const char* end = Match(s + 1, ep + 1)) return end;
        p = ep + 1;
        again = true;
        return s;
    case '+':
        return MaxExpand(s + 1, p, ep);
    case '*':
        return MaxExpand(s, p, ep);
    case '-':
        return MinExpand(s, p, ep);
    default:
        // Without a quantifier one character is taken and the loop goes on without recursing.
        p = ep;
        again = true;
        return s + 1;
    }
}

const char* Matcher::Match(const char* s, const char* p) {
    // The depth is given back only on a normal return; after an Abort, MatchAt resets it.
    if (depthLeft_-- == 0) Fail("pattern too complex");
    for (;;) {
        Step();
        if (p == patternEnd) break;
        bool again = false;
        switch (*p) {
        case '(':
            // "()" is a position capture; it records where it stands and matches no text.
            s = p[1] == ')' ? StartCapture(s, p + 2, kPosition) : StartCapture(s, p + 1, kUnfinished);
            break;
        case ')':
            s = EndCapture(s, p + 1);
            break;
        case '$':
            // '$' anchors only as the pattern's last character; elsewhere it is an ordinary
            // character.
            if (p + 1 != patternEnd) {
                s = Default(s, p, again);
                break;
            }
            s = s == subjectEnd ? s : nullptr;
            break;
        case kEscape:
            switch (p[1]) {
            case 'b':
                s = MatchBalance(s, p + 2);
                if (s) {
                    // Four characters skip "%b" and its two delimiters.
                    p += 4;
                    again = true;
                }
                break;
            case 'f': {
                p += 2;
                if (*p != '[') Fail("missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(p);
                // Outside the subject the neighbour counts as a zero byte. For example, "%f[%w]"
                // at the start of "hi" matches there, because the zero is not in the set and 'h'
                // is.
                const unsigned char before = static_cast<unsigned char>(s == subject ? '\0' : s[-1]);
                const unsigned char current = static_cast<unsigned char>(s < subjectEnd ? *s : '\0');
                if (!MatchBracketClass(before, p, ep - 1) && MatchBracketClass(current, p, ep - 1)) {
                    p = ep;
                    again = true;
                } else {
                    s = nullptr;
                }
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                s = MatchBackReference(s, static_cast<unsigned char>(p[1]));
                if (s) {
                    p += 2;
                    again = true;
                }
                break;
            default:
                s = Default(s, p, again);
                break;
            }
            break;
        default:
            s = Default(s, p, again);
            break;
        }
        // Cases that recursed or failed end the loop, and s is then the match's end or null.
        if (!again) break;
    }
    ++depthLeft_;
    return s;
}

} // namespace qv_pattern
