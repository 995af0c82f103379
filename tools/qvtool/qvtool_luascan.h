#pragma once

// Finds the qv.* calls of a script whose arguments are written as literal
// strings, so "qvtool check" can look at the names they give (objects,
// kinds, properties, resources, string ids) without running anything. A
// scan, not a parse: comments and strings are skipped, everything else that
// is not a qv.* call is passed over. Work is linear in the text.

#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

struct LuaTableKey {
    std::string name;
    int line = 0;
    bool literalValue = false;
    std::string value; // when the value is a literal string
};

struct LuaArgument {
    bool literal = false; // a literal string
    std::string text;     // its value
    bool table = false;   // a table constructor: keys below
    std::vector<LuaTableKey> keys;
};

struct LuaCall {
    std::string function; // "qv.obj.Set"
    int line = 0;
    std::vector<LuaArgument> arguments;
};

// At most this many calls are kept; a script with more is not a script.
inline constexpr size_t kMaxScannedCalls = 100000;

[[nodiscard]] std::vector<LuaCall> ScanQvCalls(std::string_view code);

} // namespace qvtool
