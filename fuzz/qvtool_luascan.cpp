// qvtool check's scan of script text for literal qv.* call arguments: any
// text ends in time with calls whose lines lie within the text, and the
// syntax check of the same text as a module never crashes.
#include "tools/qvtool/qvtool_luascan.h"
#include "engine/script/qV_ScriptSyntax.h"
#include "fuzz/FuzzQuiet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    const std::string code(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(code.begin(), code.end(), '\n'));
    const std::vector<qvtool::LuaCall> calls = qvtool::ScanQvCalls(code);
    if (calls.size() > qvtool::kMaxScannedCalls) std::abort();
    for (const qvtool::LuaCall& call : calls) {
        if (call.line < 1 || call.line > lines || call.function.rfind("qv.", 0) != 0) std::abort();
        for (const qvtool::LuaArgument& argument : call.arguments)
            for (const qvtool::LuaTableKey& key : argument.keys)
                if (key.line < call.line || key.line > lines) std::abort();
    }
    (void)qV_ModuleSyntaxError(code, "scr", "assets/scr/mod_scr.lua");
    return 0;
}
