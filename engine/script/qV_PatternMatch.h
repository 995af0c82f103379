#pragma once

// The script language's pattern matching (string.find, match, gmatch, gsub)
// done by the engine itself, so that every step is counted: a pattern such as
// ("a*"):rep(30) .. "b" backtracks exponentially, and inside the library's own
// matcher no time limit or quit request can reach it. Results, captures and
// error texts are those of Lua 5.3.
//
// The matcher holds no resources (plain fields only), so a script error may
// be raised while one is alive.

#include <cstddef>
#include <cstdint>

namespace qv_pattern {

constexpr int kMaxCaptures = 32;
// Nesting of quantifiers and captures, as the language allows it.
constexpr int kMaxMatchDepth = 200;
// Steps a call may take: a base plus some per subject byte, so that work
// linear in the subject always fits and backtracking blow-ups do not.
constexpr uint64_t kBaseSteps = uint64_t{1} << 24;
constexpr uint64_t kStepsPerByte = 64;
// Steps between two looks at the time limit and quit requests.
constexpr uint32_t kStepsPerCheck = 1u << 16;

inline uint64_t StepBudgetFor(size_t subjectLength) {
    return kBaseSteps + kStepsPerByte * static_cast<uint64_t>(subjectLength);
}

enum class Failure {
    None,
    Pattern,    // a malformed pattern or a bad capture: `message` says which
    OutOfSteps, // the step budget is spent
    Stopped,    // the stop check asked to stop (time limit, quit request)
};

// Asked every kStepsPerCheck steps; a non-null text stops the match.
using StopCheck = const char* (*)(void* context);

struct Capture {
    const char* start;
    ptrdiff_t length; // or one of the two marks below
};
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;

class Matcher {
  public:
    // The subject and the pattern must stay alive, and both must be
    // followed by a zero byte (script strings are).
    Matcher(const char* subject, size_t subjectLength, const char* pattern, size_t patternLength,
            uint64_t steps, StopCheck check = nullptr, void* checkContext = nullptr);

    // Tries the pattern [p, pattern end) at s: the end of the match, or null
    // (no match, or a failure: see failure). Captures are reset first.
    const char* MatchAt(const char* s, const char* p);

    Failure failure = Failure::None;
    char message[96] = {}; // for Failure::Pattern and Failure::Stopped
    const char* stopReason = nullptr;
    uint64_t stepsLeft = 0;
    uint64_t stepsTaken = 0;

    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    int level = 0; // captures opened so far
    Capture captures[kMaxCaptures];

  private:
    struct Abort {};

    const char* Match(const char* s, const char* p);
    const char* Default(const char* s, const char*& p, bool& again);
    const char* MaxExpand(const char* s, const char* p, const char* ep);
    const char* MinExpand(const char* s, const char* p, const char* ep);
    const char* StartCapture(const char* s, const char* p, ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchBalance(const char* s, const char* p);
    const char* MatchBackReference(const char* s, int digit);
    const char* ClassEnd(const char* p);
    bool SingleMatch(const char* s, const char* p, const char* ep) const;
    void Step(uint64_t count = 1);
    [[noreturn]] void Fail(const char* text, int number = 0);

    StopCheck check_;
    void* checkContext_;
    uint32_t untilCheck_ = kStepsPerCheck;
    int depthLeft_ = kMaxMatchDepth;
};

// The class letter cl (a, c, d, g, l, p, s, u, w, x, z; upper case for the
// complement) against byte c; any other letter stands for itself.
bool MatchClass(unsigned char c, unsigned char cl);
// A set "[...]" from p (at '[') to ec (at the closing ']').
bool MatchBracketClass(unsigned char c, const char* p, const char* ec);
// Whether the pattern has none of the characters that make it a pattern,
// so that a plain search gives the same result.
bool HasNoSpecials(const char* pattern, size_t length);
// The first occurrence of needle in haystack, or null.
const char* FindPlain(const char* haystack, size_t length, const char* needle, size_t needleLength);
// Lua's relative string position: negative counts from the end.
int64_t RelativePosition(int64_t position, size_t length);

} // namespace qv_pattern
