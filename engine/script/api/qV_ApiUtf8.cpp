// qv.utf8: texts measured, searched and cut in code points.

#include "engine/core/Log.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"
#include "engine/script/qV_Utf8Text.h"

namespace {

// Indexed by argument position in StringArgs; the callers here pass counts of 1 to 3, matching the
// three entries.
const char* const kOrdinals[] = {"first", "second", "third"};

// True when arguments 1..count are all strings; otherwise logs the first
// offending one as "<prefix> - <ordinal> arg is invalid".
bool StringArgs(const qV_DataArray& args, uint32_t count, const char* prefix) {
    // Arguments are checked in order and the loop stops at the first non-string, so Find(5, 7)
    // logs only "first arg is invalid".
    for (uint32_t i = 0; i < count; ++i) {
        if (qv_api::Arg(args, i).GetKind() != Data_String) {
            Log("%s - %s arg is invalid", prefix, kOrdinals[i]);
            return false;
        }
    }
    return true;
}

// A found index as a 1-based position; nothing when there was no match.
void PushPosition(qV_DataArray& results, int32_t index) {
    // An index of 0 pushes 1; a negative index pushes nothing, so the script sees no result rather
    // than 0 or -1.
    if (index >= 0) qv_api::PushInt(results, index + 1);
}

void Utf8Find(const qV_DataArray& args, void*, qV_DataArray& results) {
    // The count check runs before StringArgs, which reads arguments by index.
    if (args.Size() < 2) {
        Log("Error: qv.utf8.Find must be two arguments");
        return;
    }
    if (!StringArgs(args, 2, "Error: qv.utf8.Find")) return;
    // The start is a 0-based index, used as given.
    const int32_t start = qv_api::IntArg(args, 2, -1);
    PushPosition(results, qv_utf8::Find(qv_api::StringArg(args, 0), qv_api::StringArg(args, 1), start));
}

void Utf8FindLast(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() < 2) {
        Log("Error: qv.utf8.FindLast must be two arguments");
        return;
    }
    if (!StringArgs(args, 2, "Error: qv.utf8.FindLast")) return;
    // FindLast takes no start position, so any third argument is ignored.
    PushPosition(results, qv_utf8::FindLast(qv_api::StringArg(args, 0), qv_api::StringArg(args, 1)));
}

void Utf8Len(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() < 1) {
        Log("Error: qv.utf8.Len must be one arguments");
        return;
    }
    if (!StringArgs(args, 1, "Error: qv.utf8.Len")) return;
    // Len takes only the first argument; extra arguments are ignored.
    qv_api::PushInt(results, qv_utf8::Len(qv_api::StringArg(args, 0)));
}

void Utf8Replace(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() < 3) {
        Log("Error: qv.utf8.Utf8Replace must be three arguments");
        return;
    }
    if (!StringArgs(args, 3, "Error: qv.utf8.Utf8Replace")) return;
    // All three arguments are passed through as strings; the result is always pushed, even when
    // nothing was replaced.
    qv_api::PushString(results, qv_utf8::Replace(qv_api::StringArg(args, 0), qv_api::StringArg(args, 1),
                                                 qv_api::StringArg(args, 2)));
}

void Utf8Sub(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() < 1) {
        Log("Error: qv.utf8.Sub must be one argument or more");
        return;
    }
    if (!StringArgs(args, 1, "Error: qv.utf8.Sub")) return;
    // -1 marks an absent bound, and a script passing -1 itself looks identical, so Sub("abc", 2)
    // and Sub("abc", 2, -1) make the same qv_utf8::Sub call.
    const int32_t first = qv_api::IntArg(args, 1, -1);
    const int32_t last = qv_api::IntArg(args, 2, -1);
    // Zero is rejected only when actually given, since the -1 default can never be 0; 0 is neither
    // a 1-based position nor an offset from the end.
    if (qv_api::HasArg(args, 1) && first == 0) {
        Log("Error: qv.utf8.Sub - second arg must not equal to 0");
        return;
    }
    if (qv_api::HasArg(args, 2) && last == 0) {
        Log("Error: qv.utf8.Sub - third arg must not equal to 0");
        return;
    }
    // Only the text is type-checked; first and last are read through IntArg without a kind check.
    qv_api::PushString(results, qv_utf8::Sub(qv_api::StringArg(args, 0), first, last));
}

} // namespace

void RegisterUtf8Api(qV_ScriptHub& hub) {
    // The error texts listed here repeat the Log strings above word for word, including
    // "Utf8Replace" for qv.utf8.Replace.
    hub.RegisterFunction("qv.utf8.Find", Utf8Find,
                         {"text: string; pattern: string; start: int (optional, 0-based)",
                          "int: 1-based position, or nothing", "Finds the first match in code points.",
                          "\"Error: qv.utf8.Find must be two arguments\", \"... arg is invalid\""});
    hub.RegisterFunction("qv.utf8.FindLast", Utf8FindLast,
                         {"text: string; pattern: string", "int: 1-based position, or nothing",
                          "Finds the last match in code points.",
                          "\"Error: qv.utf8.FindLast must be two arguments\""});
    hub.RegisterFunction("qv.utf8.Len", Utf8Len,
                         {"text: string", "int", "The number of code points.",
                          "\"Error: qv.utf8.Len must be one arguments\""});
    hub.RegisterFunction("qv.utf8.Replace", Utf8Replace,
                         {"text: string; from: string; to: string", "string", "Replaces every occurrence.",
                          "\"Error: qv.utf8.Utf8Replace must be three arguments\""});
    hub.RegisterFunction(
        "qv.utf8.Sub", Utf8Sub,
        {"text: string; first: int; last: int (optional)", "string",
         "The code points first..last (1-based; negative counts from the end).",
         "\"Error: qv.utf8.Sub must be one argument or more\", \"... second arg must not equal to 0\""});
}
