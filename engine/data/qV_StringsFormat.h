#pragma once

#include "engine/data/qV_FormatField.h"

// The localized strings file (root "strings"): the fields its reader
// (qV_StringTable.cpp) names and the reference lists.
inline constexpr qV_FormatField kStringsFields[] = {
    {"(file)", "strings", "element", "—", "The root: one language's strings."},
    {"strings", "table", "element", "—", "A group of rows; a file may hold several."},
    {"table", "row", "element", "—", "One string. A row without an id is skipped."},
    {"row", "id", "text", "none",
     "The string's id, as `qv.strings.Get(\"id\")` and a text's `text` property name it. A later row or "
     "file with the same id wins."},
    {"row", "text", "text", "empty", "The string in the file's language (markup as in texts)."},
};
