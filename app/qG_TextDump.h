#pragma once

#include <string>

class qV_Data;

// The text form of a table or array used in script error reports: one line
// per table entry, "key = " followed by 'text' for string values; nested
// tables and arrays follow their key, indented one more level. Arrays show
// only their table elements. Any other value dumps as nothing. Control
// bytes of keys and texts (line feeds too) appear as \xNN.
std::string DumpDataText(const qV_Data* value, int depth, char lineEnd, char indent);

// A script error report as an author reads it, one line: "script error:
// assets/scr/mod_scr.lua:12: attempt to call a nil value (field 'Go');
// traceback: assets/scr/mod_scr.lua:12 in 'Go', ...". Empty when the report
// holds no error text.
std::string qG_ScriptErrorSummary(const qV_Data* report);
