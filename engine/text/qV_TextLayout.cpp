#include "engine/text/qV_TextLayout.h"

#include <algorithm>
#include <climits>

namespace {

bool IsPunctuationBreak(int32_t c) {
    return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

qV_TextChar LineFeedLike(const qV_TextChar& c) {
    qV_TextChar lf = c;
    lf.code = '\n';
    lf.symbol.reset();
    lf.advance = 0;
    return lf;
}

// The characters being laid out, as one sequence: those the layout has
// reached are moved to the output as it reaches them, the rest wait in the
// input. A line feed put into the current line then moves that line only,
// not the whole rest of the text.
class LaidOut {
  public:
    explicit LaidOut(std::vector<qV_TextChar>& input) : input_(input) { out_.reserve(input.size()); }
    size_t size() const { return out_.size() + (input_.size() - next_); }
    qV_TextChar& operator[](size_t k) {
        while (out_.size() <= k)
            out_.push_back(std::move(input_[next_++]));
        return out_[k];
    }
    // Before out[at]: the layout never inserts beyond what it has reached.
    void Insert(size_t at, qV_TextChar c) {
        if (at > out_.size()) (*this)[at - 1];
        out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
    }
    // The whole sequence, back in the input's place.
    void Finish() {
        while (next_ < input_.size())
            out_.push_back(std::move(input_[next_++]));
        input_ = std::move(out_);
    }

  private:
    std::vector<qV_TextChar>& input_;
    size_t next_ = 0;
    std::vector<qV_TextChar> out_;
};

} // namespace

bool MayNotStartLine(int32_t c) {
    switch (c) {
    case '!':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case ']':
    case '}':
    case 0x2019:
    case 0x201D:
    case 0x3001:
    case 0x3002:
    case 0x3005:
    case 0x3009:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x3015:
    case 0x309B:
    case 0x309C:
    case 0x30FB:
    case 0xFF01:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0xFF3D:
    case 0xFF5D:
        return true;
    default:
        return false;
    }
}

bool MayNotEndLine(int32_t c) {
    switch (c) {
    case '(':
    case '[':
    case '{':
    case 0x2018:
    case 0x201C:
    case 0x3008:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0x3014:
    case 0xFF08:
    case 0xFF3B:
    case 0xFF5B:
        return true;
    default:
        return false;
    }
}

qV_TextLines LayoutText(std::vector<qV_TextChar>& text, int limitIn, bool breakWords, bool ulist,
                        bool japanese) {
    const long long limit = limitIn > 0 ? limitIn : LLONG_MAX;
    qV_TextLines result;
    long long L = 0, W = 0;
    size_t breakIndex = 0;
    size_t lineStart = 0;
    long long maximum = 0;
    // With ulist the first space of the text never breaks: a list's first
    // dash stays with its word.
    size_t firstSpace = SIZE_MAX;
    if (ulist)
        for (size_t k = 0; k < text.size(); ++k)
            if (text[k].code == ' ') {
                firstSpace = k;
                break;
            }
    LaidOut chars(text);
    const auto endLine = [&](size_t at) {
        maximum = std::max(maximum, L + W);
        result.widths.push_back(static_cast<int>(std::clamp<long long>(L + W, INT_MIN, INT_MAX)));
        L = W = 0;
        if (at + 1 != chars.size()) ++result.count;
        breakIndex = at;
        lineStart = at + 1;
    };
    // Puts a line feed before chars[at]: a space there becomes it.
    const auto breakBefore = [&](size_t at) -> size_t {
        chars.Insert(at, LineFeedLike(chars[at - 1]));
        if (firstSpace != SIZE_MAX && firstSpace >= at) ++firstSpace;
        return at;
    };
    for (size_t i = 0; i < chars.size();) {
        qV_TextChar& c = chars[i];
        if (c.code == '\n') {
            endLine(i);
            ++i;
            continue;
        }
        W += c.advance;
        const bool space = c.code == ' ';
        // The end of the text counts too, so a last word that overflows
        // wraps like any other.
        const bool last = i + 1 == chars.size();
        bool opportunity = space || last || IsPunctuationBreak(c.code) || (breakWords && L + W > limit);
        if (ulist && space) {
            const bool dashItem = i >= 5 && chars[i - 1].code == '-' && chars[i - 2].code == '\n';
            if (i == firstSpace || dashItem) opportunity = false;
        }
        if (!opportunity) {
            ++i;
            continue;
        }
        if (L + W <= limit) {
            L += W;
            W = 0;
            breakIndex = i;
            ++i;
            continue;
        }
        size_t feed = 0;
        if (L > 0) {
            // The pending word moves to the next line.
            if (chars[breakIndex].code == ' ') {
                chars[breakIndex].code = '\n';
                feed = breakIndex;
            } else {
                feed = breakBefore(breakIndex + 1);
            }
            W = 0;
        } else if (space) {
            c.code = '\n';
            feed = i;
        } else {
            size_t at = i + 1; // the line feed goes before chars[at]
            if (japanese) {
                // The overflowing character starts the next line when it
                // may; then no line may end on an opening bracket.
                if (!MayNotStartLine(chars[i].code) && i > lineStart) {
                    W -= chars[i].advance;
                    at = i;
                }
                while (at - 1 > lineStart && MayNotEndLine(chars[at - 1].code) &&
                       !MayNotStartLine(chars[at - 1].code)) {
                    W -= chars[at - 1].advance;
                    --at;
                }
            }
            feed = breakBefore(at);
        }
        i = feed;
    }
    maximum = std::max(maximum, L + W);
    chars.Finish();
    // The last line, unless the text ended with a line feed that closed it.
    if (text.empty() || text.back().code != '\n')
        result.widths.push_back(static_cast<int>(std::clamp<long long>(L + W, INT_MIN, INT_MAX)));
    else if (result.widths.size() < static_cast<size_t>(result.count))
        result.widths.push_back(0);
    result.maxWidth = static_cast<int>(std::clamp<long long>(maximum, 0, INT_MAX));
    return result;
}
