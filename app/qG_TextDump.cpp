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
