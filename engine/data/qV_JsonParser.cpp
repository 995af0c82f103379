/*
 * Turns JSON text into a qV_Data tree by recursive descent. JsonReader pulls tokens from a cursor
 * over the text, and ReadValue builds one value, sending objects and arrays through ReadNested,
 * which caps the recursion depth. Objects become tables, arrays become arrays, strings become
 * strings, true and false become bools, null becomes a bare qV_Data, and numbers become Int, Long,
 * Float or Double by the rules in DecodeNumber. Every value, string and member name is charged to
 * a content-budget share as it is made. Any error logs one line and returns null up the chain, and
 * the partly built tree is freed by its unique_ptrs.
 */
#include "engine/data/qV_JsonParser.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/data/qV_NumberText.h"
#include "engine/data/qV_Utf8.h"

#include <cstdint>
#include <string>

namespace {

// Objects and arrays nest by recursion; a hostile document of many thousand
// opening brackets must end in an error line, not a stack overflow.
constexpr int kMaxNesting = 512;
// The error report quotes at most this much of the offending token.
constexpr size_t kMaxReportedToken = 500;
// What one value takes beside its text (the value, its slot in a table or
// array), and how much is charged to the content budget at a time.
constexpr size_t kValueBytes = 96;
// 256 << 10 is 262144 bytes, so Grow is called once per that much accumulated cost rather than
// once per value.
constexpr size_t kChargeStep = size_t{256} << 10;

// Token_Error covers unterminated strings, misspelled literals, comments and any byte that cannot
// start a token.
enum TokenType {
    Token_End = 0,
    Token_ObjectBegin = 1,
    Token_ObjectEnd = 2,
    Token_ArrayBegin = 3,
    Token_ArrayEnd = 4,
    Token_String = 5,
    Token_Number = 6,
    Token_True = 7,
    Token_False = 8,
    Token_Null = 9,
    Token_Comma = 10,
    Token_Colon = 11,
    Token_Error = 12,
};

// The span runs from the first byte of the token to one past its last byte; a string token's span
// includes both quotes.
struct Token {
    TokenType type = Token_End;
    const char* start = nullptr;
    const char* end = nullptr;
};

// The bytes a number token may swallow. The token is only checked later in DecodeNumber, so "1e+5"
// scans as a single token.
bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One parse of one text. Every failing step logs at most its own line and
// returns null / false; callers above it stay silent.
class JsonReader {
  public:
    // Keeps pointers into text without copying it, so text must outlive the reader.
    JsonReader(std::string_view text, std::string_view source)
        : begin_(text.data()), end_(text.data() + text.size()), current_(begin_), source_(source) {}

    // Each value that is made costs kValueBytes (96) on top of its text. If the budget refuses,
    // the value already built is dropped.
    qV_DataPtr ReadValue() {
        qV_DataPtr value = ReadBareValue();
        if (value && !Charge(kValueBytes)) return nullptr;
        return value;
    }

  private:
    // Parsed values are charged to the content budget as they are made.
    bool Charge(size_t bytes) {
        // Example: 2730 values cost 262080 bytes, which stays pending; the 2731st brings the total
        // to 262176, which is passed to Grow in one call, and the count starts again from 0.
        pending_ += bytes;
        if (pending_ < kChargeStep) return true;
        const size_t step = pending_;
        pending_ = 0;
        return share_.Grow(step, "JSON values");
    }

    // The first token decides the kind. Token_End, Token_Error and closing brackets or punctuation
    // all fall into the default case.
    qV_DataPtr ReadBareValue() {
        Token token = ReadToken();
        switch (token.type) {
        case Token_ObjectBegin:
            return ReadNested(token, &JsonReader::ReadObject);
        case Token_ArrayBegin:
            return ReadNested(token, &JsonReader::ReadArray);
        case Token_String: {
            std::string text;
            if (!DecodeString(token, text) || !Charge(text.size())) return nullptr;
            return std::make_unique<qV_DataString>(std::move(text));
        }
        case Token_Number:
            return DecodeNumber(token);
        case Token_True:
            return std::make_unique<qV_DataBool>(true);
        case Token_False:
            return std::make_unique<qV_DataBool>(false);
        case Token_Null:
            // A bare base object, whose kind is Data_Null.
            return std::make_unique<qV_Data>();
        default:
            Report("Error. qV_JsonParser : Syntax error: value, object or array expected", token);
            return nullptr;
        }
    }

    using NestedReader = qV_DataPtr (JsonReader::*)();

    // depth_ counts the open objects and arrays. The 512th nested bracket enters at depth 511, and
    // the 513th finds 512 and is refused.
    qV_DataPtr ReadNested(const Token& opening, NestedReader read) {
        if (depth_ >= kMaxNesting) {
            Report("Error. qV_JsonParser : Nesting too deep: more than 512 levels of objects and arrays",
                   opening);
            return nullptr;
        }
        ++depth_;
        // A member-function pointer lets this one depth check guard both ReadObject and ReadArray.
        qV_DataPtr value = (this->*read)();
        --depth_;
        return value;
    }

    qV_DataPtr ReadObject() {
        auto table = std::make_unique<qV_DataTable>();
        Token token = ReadToken();
        // "{}" closes on the first token. After a comma a '}' is refused, so "{"a":1,}" reports a
        // missing member name.
        bool afterComma = false;
        for (;;) {
            if (token.type == Token_ObjectEnd && !afterComma) return table;
            if (token.type != Token_String) {
                Report("Error. qV_JsonParser : Missing '}' or object member name", token);
                return nullptr;
            }
            std::string name;
            if (!DecodeString(token, name) || !Charge(name.size())) return nullptr;
            const Token colon = ReadToken();
            if (colon.type != Token_Colon) {
                Report("Error. qV_JsonParser : Missing ':' after object member name", colon);
                return nullptr;
            }
            qV_DataPtr value = ReadValue();
            if (!value) return nullptr;
            table->Set(name, std::move(value)); // a repeated name replaces the earlier member
            const Token next = ReadToken();
            if (next.type == Token_ObjectEnd) return table;
            if (next.type != Token_Comma) {
                Report("Error. qV_JsonParser : Missing ',' or '}' in object declaration", next);
                return nullptr;
            }
            token = ReadToken();
            afterComma = true;
        }
    }

    qV_DataPtr ReadArray() {
        auto array = std::make_unique<qV_DataArray>();
        // The empty array is detected by peeking, because ReadValue would report a ']' as a syntax
        // error. The same path makes "[1,]" fail.
        SkipSpace();
        if (current_ != end_ && *current_ == ']') {
            ++current_;
            return array;
        }
        for (;;) {
            qV_DataPtr value = ReadValue();
            if (!value) return nullptr;
            array->Push(std::move(value));
            const Token next = ReadToken();
            if (next.type == Token_ArrayEnd) return array;
            if (next.type != Token_Comma) {
                Report("Error. qV_JsonParser : Missing ',' or ']' in array declaration", next);
                return nullptr;
            }
        }
    }

    // Only space, tab, line feed and carriage return count as whitespace.
    void SkipSpace() {
        while (current_ != end_ &&
               (*current_ == ' ' || *current_ == '\t' || *current_ == '\n' || *current_ == '\r'))
            ++current_;
    }

    Token ReadToken() {
        SkipSpace();
        Token token;
        token.start = current_;
        // At the end of the text the token is Token_End with an empty span, so callers report what
        // was missing instead of reading past the end.
        if (current_ == end_) {
            token.type = Token_End;
            token.end = current_;
            return token;
        }
        const char c = *current_++;
        switch (c) {
        case '{':
            token.type = Token_ObjectBegin;
            break;
        case '}':
            token.type = Token_ObjectEnd;
            break;
        case '[':
            token.type = Token_ArrayBegin;
            break;
        case ']':
            token.type = Token_ArrayEnd;
            break;
        case ',':
            token.type = Token_Comma;
            break;
        case ':':
            token.type = Token_Colon;
            break;
        case '"':
            token.type = ScanString() ? Token_String : Token_Error;
            break;
        case 't':
            // On "tru" the match fails, only the 't' is consumed, and the token becomes
            // Token_Error.
            token.type = Match("rue") ? Token_True : Token_Error;
            break;
        case 'f':
            token.type = Match("alse") ? Token_False : Token_Error;
            break;
        case 'n':
            token.type = Match("ull") ? Token_Null : Token_Error;
            break;
        // Comments are refused and logged right here; the caller then sees Token_Error.
        case '/':
            token.type = Token_Error;
            token.end = current_;
            Report("Error. qV_JsonParser : Comments are not compatible", token);
            break;
        default:
            // Only '-' or a digit can start a number, so a leading '+' or '.' gives an error
            // token.
            if (c == '-' || (c >= '0' && c <= '9')) {
                while (current_ != end_ && IsNumberByte(*current_))
                    ++current_;
                token.type = Token_Number;
            } else {
                token.type = Token_Error;
            }
            break;
        }
        token.end = current_;
        return token;
    }

    // After the opening quote: up to the closing quote not taken by a backslash.
    bool ScanString() {
        while (current_ != end_) {
            const char c = *current_++;
            if (c == '"') return true;
            // A backslash makes the scan skip the byte after it, so \" does not close the string.
            // A string with no closing quote runs to the end and fails.
            if (c == '\\' && current_ != end_) ++current_;
        }
        return false;
    }

    // The rest of a literal; consumes nothing on a mismatch.
    bool Match(std::string_view rest) {
        if (static_cast<size_t>(end_ - current_) < rest.size()) return false;
        if (std::string_view(current_, rest.size()) != rest) return false;
        current_ += rest.size();
        return true;
    }

    qV_DataPtr DecodeNumber(const Token& token) {
        const std::string_view text(token.start, static_cast<size_t>(token.end - token.start));
        // "-12" stays an integer because its '-' is at position 0, while "1.0", "1e3" and "1e-3"
        // are real.
        bool isReal = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && i > 0)) isReal = true;
        }
        if (isReal) {
            double value = 0;
            // A zero return from ParseLeadingReal is taken to mean no number was read.
            if (ParseLeadingReal(text, value) == 0) {
                Report("Error. qV_JsonParser : string is not a number", token);
                return nullptr;
            }
            constexpr double kFloatMin = 1.1754943508222875e-38;
            constexpr double kFloatMax = 3.4028234663852886e38;
            // "1.5" becomes a Float. "-1.5", "0.0" and "1e300" fall outside the range and become
            // Doubles.
            if (value >= kFloatMin && value <= kFloatMax)
                return std::make_unique<qV_DataFloat>(static_cast<float>(value));
            return std::make_unique<qV_DataDouble>(value);
        }
        // Unsigned accumulation: overlong integers wrap instead of overflowing.
        size_t i = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) ++i;
        uint64_t value = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') {
                Report("Error. qV_JsonParser : string is not a number", token);
                return nullptr;
            }
            // Each digit is multiplied in at base 10; with unsigned arithmetic, too many digits
            // wrap modulo 2^64.
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        // Negation happens in unsigned arithmetic; the cast below reads the bits back as a signed
        // value.
        if (negative) value = 0 - value;
        const auto asLong = static_cast<int64_t>(value);
        const auto low = static_cast<int32_t>(static_cast<uint32_t>(value));
        // "2147483648" gives low -2147483648, which is not equal to asLong, so it becomes a Long.
        // "-2147483648" keeps the same value in 32 bits and becomes an Int.
        if (static_cast<int64_t>(low) == asLong) return std::make_unique<qV_DataInt>(low);
        return std::make_unique<qV_DataLong>(asLong);
    }

    // The text between the quotes of a string token, with escapes decoded.
    bool DecodeString(const Token& token, std::string& out) {
        // Skips the opening quote. ScanString only produced a string token if the closing quote
        // was found, so end - 1 is that quote.
        const char* p = token.start + 1;
        const char* last = token.end - 1; // the closing quote
        out.clear();
        // Reserves the raw length between the quotes.
        out.reserve(static_cast<size_t>(last - p));
        while (p < last) {
            // Copy the run up to the next escape in one go.
            const char* run = p;
            while (p < last && *p != '\\')
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            if (p == last) break;
            ++p; // the backslash
            if (p == last) {
                Report("Error. qV_JsonParser : Empty escape sequence in string", token);
                return false;
            }
            const char escape = *p++;
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '/':
                out += '/';
                break;
            case '\\':
                out += '\\';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                uint32_t codePoint = 0;
                if (!DecodeCodePoint(token, p, last, codePoint)) {
                    Report("Error. qV_JsonParser : Bad unicode sequence in string", token);
                    return false;
                }
                // Appends the decoded code point to out in UTF-8 via AppendUtf8.
                AppendUtf8(out, codePoint);
                break;
            }
            default:
                Report("Error. qV_JsonParser : Bad escape sequence in string", token);
                return false;
            }
        }
        return true;
    }

    // After backslash-u; on success `p` is past the last escape consumed.
    bool DecodeCodePoint(const Token& token, const char*& p, const char* last, uint32_t& codePoint) {
        if (!DecodeHex4(token, p, last, codePoint)) return false;
        // Any value outside the high-surrogate range D800–DBFF is taken as it stands.
        if (codePoint < 0xD800 || codePoint > 0xDBFF) return true;
        // The second half needs six more characters, a backslash, a 'u' and four hex digits,
        // before the closing quote.
        if (last - p < 6) {
            Report(
                "Error. qV_JsonParser : additional six characters expected to parse unicode surrogate pair",
                token);
            return false;
        }
        if (p[0] != '\\' || p[1] != 'u') {
            Report("Error. qV_JsonParser : expecting another \\u token to begin the second half of a unicode "
                   "surrogate pair",
                   token);
            return false;
        }
        p += 2;
        uint32_t second = 0;
        if (!DecodeHex4(token, p, last, second)) return false;
        codePoint = 0x10000 + ((codePoint & 0x3FF) << 10) + (second & 0x3FF);
        return true;
    }

    bool DecodeHex4(const Token& token, const char*& p, const char* last, uint32_t& value) {
        // The four digits must all lie before the closing quote. For example, 00e9 gives 233.
        if (last - p < 4) {
            Report("Error. qV_JsonParser : Bad unicode escape sequence in string: four digits expected",
                   token);
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(*p++);
            if (digit < 0) {
                Report("Error. qV_JsonParser : Bad unicode escape sequence in string: hexadecimal digit "
                       "expected",
                       token);
                return false;
            }
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Quotes at most 500 bytes of the token. Without a source name it logs the byte offset of
    // current_, which is already past the token.
    void Report(const char* message, const Token& token) const {
        size_t length = static_cast<size_t>(token.end - token.start);
        if (length > kMaxReportedToken) length = kMaxReportedToken;
        const std::string text(token.start, length);
        if (source_.empty()) {
            Log("%s Pos: %d Error token: %s", message, static_cast<int>(current_ - begin_), text.c_str());
            return;
        }
        // Authors look for the place in an editor: line and column, counted
        // from 1, of where the offending token starts.
        const char* at = token.start ? token.start : current_;
        int line = 1, column = 1;
        for (const char* p = begin_; p < at && p < end_; ++p) {
            if (*p == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        Log("%s in %.*s at line %d, column %d. Error token: %s", message, static_cast<int>(source_.size()),
            source_.data(), line, column, text.c_str());
    }

    const char* begin_;
    const char* end_;
    const char* current_;
    std::string_view source_;
    // The current count of open objects and arrays, checked against kMaxNesting.
    int depth_ = 0;
    qV_ContentShare share_; // held while the parse runs
    // Cost not yet passed to share_, always below kChargeStep between calls to Charge.
    size_t pending_ = 0;
};

} // namespace

// Reads only the first value; whatever follows it is left unread. Empty text yields Token_End, a
// syntax-error line and null.
qV_DataPtr qV_JsonParser::Parse(std::string_view text, std::string_view source) {
    JsonReader reader(text, source);
    return reader.ReadValue();
}
