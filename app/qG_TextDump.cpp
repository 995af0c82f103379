#include "app/qG_TextDump.h"

#include "engine/core/Log.h"
#include "engine/data/qV_Data.h"

namespace {

// Error reports are shallow; a bound keeps a pathological value from
// exhausting the stack.
constexpr int kMaxDumpDepth = 200;

void Dump(const qV_Data* value, int depth, char lineEnd, char indent, std::string& out) {
    if (!value || depth > kMaxDumpDepth) return;
    const int kind = value->GetKind();
    if (kind != Data_Table && kind != Data_Array) return;
    if (depth == 0) out += lineEnd;
    const std::string indentation(depth > 1 ? static_cast<size_t>(depth - 1) : 0, indent);

    if (kind == Data_Table) {
        for (const auto& [key, entry] : static_cast<const qV_DataTable&>(*value)) {
            // Keys and texts come from scripts: their line feeds must not
            // start lines of their own in the log.
            out += indentation;
            out += EscapeLogText(key);
            out += " = ";
            if (entry && entry->GetKind() == Data_String) {
                out += '\'';
                out += EscapeLogText(entry->GetString());
                out += '\'';
            }
            out += lineEnd;
            if (entry && (entry->GetKind() == Data_Table || entry->GetKind() == Data_Array))
                Dump(entry.get(), depth + 1, lineEnd, indent, out);
        }
        return;
    }
    for (const qV_DataPtr& element : static_cast<const qV_DataArray&>(*value).elements) {
        if (element && element->GetKind() == Data_Table) Dump(element.get(), depth, lineEnd, indent, out);
    }
}

} // namespace

std::string DumpDataText(const qV_Data* value, int depth, char lineEnd, char indent) {
    std::string out;
    Dump(value, depth, lineEnd, indent, out);
    return out;
}

namespace {

// The file a level ran in: a module's "@assets/..." chunk as the file name,
// a callback's code as Lua shows it.
std::string LevelSource(const std::string& chunk) {
    if (chunk.rfind('@', 0) == 0 || chunk.rfind('=', 0) == 0) return chunk.substr(1);
    return "[string \"" + chunk.substr(0, 40) + (chunk.size() > 40 ? "...\"]" : "\"]");
}

} // namespace

std::string qG_ScriptErrorSummary(const qV_Data* report) {
    const qV_DataTable* table = report ? report->AsTable() : nullptr;
    const qV_Data* stack = table ? table->Get("callstack") : nullptr;
    const qV_DataArray* levels = stack ? stack->AsArray() : nullptr;
    if (!levels || levels->Size() == 0) return {};
    std::string message;
    std::string trace;
    int shown = 0;
    for (const qV_DataPtr& entry : levels->elements) {
        const qV_DataTable* level = entry ? entry->AsTable() : nullptr;
        if (!level) continue;
        const qV_Data* locals = level->Get("locals");
        const qV_DataTable* names = locals ? locals->AsTable() : nullptr;
        // The message handler's frame holds the error value.
        const qV_Data* text = names ? names->Get("lb_asterisktemporary_rb") : nullptr;
        if (message.empty() && text && text->GetKind() == Data_String) message = text->GetString();
        const qV_Data* line = level->Get("line");
        const qV_Data* chunk = level->Get("chunkname");
        if (!line || line->GetInt() <= 0 || !chunk || shown >= 8) continue;
        const qV_Data* function = level->Get("funcname");
        trace += (shown++ == 0 ? "; traceback: " : ", ") + LevelSource(chunk->GetString()) + ":" +
                 std::to_string(line->GetInt());
        if (function && function->GetString() != "unknown") trace += " in '" + function->GetString() + "'";
    }
    if (message.empty()) return {};
    return "script error: " + message + trace;
}
