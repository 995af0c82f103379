/*
 * Scans Lua source for qv.* calls with one forward cursor over a string_view, recording each
 * call's dotted name, its starting line and its arguments. Run drives the loop. It steps over
 * comments and string literals so text inside them is never taken for a call. A qualifying name
 * followed by '(' passes control to ReadArguments, which uses ReadLiteral, ReadTable and
 * SkipExpression to sort each argument. pos_ and line_ are the only shared state; line_ moves only
 * in Advance and for an escaped newline in ReadString, and steps using ++pos_ stop short of
 * newlines so SkipTrivia counts them.
 */
#include "tools/qvtool/qvtool_luascan.h"

#include <cctype>

namespace qvtool {

namespace {

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Scanner {
  public:
    explicit Scanner(std::string_view code) : s_(code) {}

    std::vector<LuaCall> Run() {
        std::vector<LuaCall> calls;
        // Scanning stops once kMaxScannedCalls calls are stored; the rest of the text is not read.
        while (pos_ < s_.size() && calls.size() < kMaxScannedCalls) {
            if (SkipTrivia()) continue;
            const char c = s_[pos_];
            // A '[' counts as a string only when it opens a full long bracket; a plain indexing
            // '[' falls to the last branch and is passed one char at a time.
            if (c == '"' || c == '\'' || (c == '[' && LongBracketLevel() >= 0)) {
                std::string ignored;
                ReadString(ignored);
            } else if (IsNameStart(c)) {
                // A name reached right after a '.' belongs to a longer expression. For example, in
                // "t[1].qv.Set(" the '.' after ']' is passed alone, so "qv.Set" would otherwise
                // look like a call; such names are read and dropped.
                const bool afterDot = pos_ > 0 && s_[pos_ - 1] == '.';
                const size_t start = pos_;
                const int line = line_;
                const std::string name = ReadDottedName();
                // The name must start with "qv." exactly and, through WordStart, must not follow a
                // name char or ':'. For example, in "1qv.x(" the digit is passed alone and the 'q'
                // after it is refused.
                if (!afterDot && name.rfind("qv.", 0) == 0 && start == WordStart(start)) {
                    SkipSpace();
                    // A qv name not followed by '(' is read past without being recorded.
                    if (pos_ < s_.size() && s_[pos_] == '(') {
                        ++pos_;
                        // line was taken before ReadDottedName, so a call records the line its
                        // name starts on.
                        LuaCall call{name, line, {}};
                        ReadArguments(call);
                        calls.push_back(std::move(call));
                    }
                }
            } else {
                ++pos_;
            }
        }
        return calls;
    }

  private:
    size_t WordStart(size_t at) const {
        // Returns npos rather than a flag, so the caller's comparison with start fails for any
        // name whose previous char continues a word.
        return at > 0 && (IsNameChar(s_[at - 1]) || s_[at - 1] == ':') ? std::string_view::npos : at;
    }

    void Advance() {
        // Every newline that should move line_ has to pass through here.
        if (s_[pos_] == '\n') ++line_;
        ++pos_;
    }

    // Level of a long bracket opening at pos_ ("[[" 0, "[==[" 2), else -1.
    int LongBracketLevel() const {
        size_t at = pos_ + 1;
        int level = 0;
        while (at < s_.size() && s_[at] == '=') {
            ++at;
            ++level;
        }
        // For "[=x" the run of '=' is not followed by '[', giving -1.
        return at < s_.size() && s_[at] == '[' ? level : -1;
    }

    void SkipLong(int level) {
        // Expects pos_ on the opening '[' and moves past the whole opener, level + 2 chars.
        pos_ += static_cast<size_t>(level) + 2;
        const std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
        while (pos_ < s_.size() && s_.compare(pos_, close.size(), close) != 0)
            Advance();
        // An unclosed bracket runs to the end of the text, leaving pos_ at size.
        pos_ = pos_ < s_.size() ? pos_ + close.size() : s_.size();
    }

    // Skips white space and comments; whether it skipped anything.
    bool SkipTrivia() {
        const size_t start = pos_;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                Advance();
            } else if (c == '-' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '-') {
                // A comment starting "--[" is long only when the bracket forms a full opener;
                // "--[x" is a line comment.
                pos_ += 2;
                int level = -1;
                if (pos_ < s_.size() && s_[pos_] == '[') level = LongBracketLevel();
                if (level >= 0) {
                    SkipLong(level);
                } else {
                    // Stops before the newline so the whitespace branch counts it.
                    while (pos_ < s_.size() && s_[pos_] != '\n')
                        ++pos_;
                }
            } else {
                break;
            }
        }
        // Run and SkipExpression loop on true, so runs of mixed comments and space are skipped
        // whole.
        return pos_ != start;
    }
    void SkipSpace() { SkipTrivia(); }

    // A string literal at pos_ (quoted or long); its value with the simple
    // escapes undone (others kept as written: names never use them).
    void ReadString(std::string& out) {
        const char quote = s_[pos_];
        if (quote == '[') {
            const int level = LongBracketLevel();
            // Worked example: "[[ab]]" at 0 with level 0 gives begin 2. SkipLong then leaves pos_
            // at 6, closeSize is 2, end is 4, and the value is "ab".
            const size_t begin = pos_ + static_cast<size_t>(level) + 2;
            SkipLong(level);
            const size_t closeSize = static_cast<size_t>(level) + 2;
            const size_t end = pos_ >= begin + closeSize ? pos_ - closeSize : begin;
            out.assign(s_.substr(begin, end > begin ? end - begin : 0));
            return;
        }
        ++pos_;
        // A quoted string ends at its quote or at the end of the line, whichever comes first.
        while (pos_ < s_.size() && s_[pos_] != quote && s_[pos_] != '\n') {
            if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) {
                const char e = s_[pos_ + 1];
                // Only \n and \t are translated; any other escaped char is kept without its
                // backslash, so \" gives a quote.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                if (e == '\n') ++line_;
                pos_ += 2;
                continue;
            }
            out += s_[pos_++];
        }
        if (pos_ < s_.size() && s_[pos_] == quote) ++pos_;
    }

    std::string ReadDottedName() {
        std::string name;
        while (pos_ < s_.size()) {
            const size_t start = pos_;
            while (pos_ < s_.size() && IsNameChar(s_[pos_]))
                ++pos_;
            name.append(s_.substr(start, pos_ - start));
            // A dot joins the name only when a name starts right after it; "a.1" yields "a" with
            // pos_ left on the '.'.
            if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsNameStart(s_[pos_ + 1])) {
                name += '.';
                ++pos_;
            } else {
                break;
            }
        }
        return name;
    }

    bool AtString() const {
        return pos_ < s_.size() &&
               (s_[pos_] == '"' || s_[pos_] == '\'' || (s_[pos_] == '[' && LongBracketLevel() >= 0));
    }

    // Passes over an expression up to a ',' or the closing bracket at this
    // depth, which is left unread. Calls inside are not looked into.
    void SkipExpression(char closing) {
        int depth = 0;
        while (pos_ < s_.size()) {
            if (SkipTrivia()) continue;
            const char c = s_[pos_];
            if (AtString()) {
                std::string ignored;
                ReadString(ignored);
                continue;
            }
            // All three bracket kinds share one depth counter. Read from 'f', "f(a, b), c" rises
            // to 1 at '(', ignores the inner comma, drops back at ')' and stops on the second
            // comma.
            if (c == '(' || c == '{' || c == '[') ++depth;
            if (c == ')' || c == '}' || c == ']') {
                if (depth == 0) return;
                --depth;
            }
            // ';' separates only table fields, so it ends an expression only when the caller is
            // inside a table.
            if (depth == 0 && (c == ',' || (closing == '}' && c == ';'))) return;
            ++pos_;
        }
    }

    // A literal string argument counts only when nothing follows it ("a" .. b
    // is not a name).
    bool ReadLiteral(std::string& value, char closing) {
        ReadString(value);
        SkipSpace();
        // Example: in qv.obj.Set("a" .. b) the string is followed by "..", so SkipExpression
        // passes the rest and false is returned.
        if (pos_ < s_.size() &&
            (s_[pos_] == ',' || s_[pos_] == closing || (closing == '}' && s_[pos_] == ';')))
            return true;
        SkipExpression(closing);
        return false;
    }

    void ReadTable(LuaArgument& argument) {
        ++pos_; // '{'
        while (pos_ < s_.size()) {
            SkipSpace();
            if (pos_ >= s_.size()) return;
            if (s_[pos_] == '}') {
                ++pos_;
                return;
            }
            if (s_[pos_] == ',' || s_[pos_] == ';') {
                ++pos_;
                continue;
            }
            // A ')' or ']' met before '}' ends the table unread, leaving it to the argument
            // reader.
            if (s_[pos_] == ')' || s_[pos_] == ']') return; // unbalanced: the table ends here
            LuaTableKey key;
            key.line = line_;
            // Only "name = value" fields record a key; positional entries and "[expr] = value"
            // fields fall through to SkipExpression.
            if (IsNameStart(s_[pos_])) {
                const size_t start = pos_;
                while (pos_ < s_.size() && IsNameChar(s_[pos_]))
                    ++pos_;
                key.name.assign(s_.substr(start, pos_ - start));
                SkipSpace();
                // A second '=' makes "name == ..." an expression, not a field.
                if (pos_ < s_.size() && s_[pos_] == '=' && (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '=')) {
                    ++pos_;
                    SkipSpace();
                    if (AtString())
                        key.literalValue = ReadLiteral(key.value, '}');
                    else
                        SkipExpression('}');
                    // A key whose value is not a plain literal is still kept, with an empty value
                    // and literalValue false, so its name can be looked at.
                    if (!key.literalValue) key.value.clear();
                    // Beyond 4096 keys, fields are still read but no longer stored.
                    if (argument.keys.size() < 4096) argument.keys.push_back(std::move(key));
                    continue;
                }
            }
            SkipExpression('}');
        }
    }

    void ReadArguments(LuaCall& call) {
        while (pos_ < s_.size()) {
            SkipSpace();
            if (pos_ >= s_.size()) return;
            if (s_[pos_] == ')') {
                ++pos_;
                return;
            }
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            LuaArgument argument;
            if (AtString()) {
                argument.literal = ReadLiteral(argument.text, ')');
                // text is emptied for non-literal strings, so only whole literals reach the
                // caller.
                if (!argument.literal) argument.text.clear();
            } else if (s_[pos_] == '{') {
                const size_t start = pos_;
                ReadTable(argument);
                argument.table = true;
                SkipSpace();
                // "{...}[1]" and the like: not a plain table.
                if (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != ')') {
                    argument.table = false;
                    argument.keys.clear();
                    SkipExpression(')');
                }
                if (pos_ == start) ++pos_;
            } else {
                const size_t start = pos_;
                SkipExpression(')');
                // SkipExpression consumes nothing at a stray '}' or ']' at depth 0; stepping one
                // char keeps this loop from repeating forever.
                if (pos_ == start) ++pos_;
            }
            // Arguments past 64 are still read, so the call's closing ')' is found, but they are
            // not stored.
            if (call.arguments.size() < 64) call.arguments.push_back(std::move(argument));
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<LuaCall> ScanQvCalls(std::string_view code) {
    // The returned calls hold their own std::string copies, so they stay valid after code's text
    // goes away.
    return Scanner(code).Run();
}

} // namespace qvtool
