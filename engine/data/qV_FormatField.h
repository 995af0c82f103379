#pragma once

// The fields of a resource file (an XML element's attributes and children,
// a JSON document's keys) as one table that the reader names its fields
// through and the reference (docs/api.md) is written from, so the two
// cannot drift: a reader that asks for a name its table lacks does not
// compile, and a row without words fails the reference's test.

#include <cstddef>
#include <span>
#include <string_view>

struct qV_FormatField {
    const char* in;           // the element (XML) or object (JSON) holding the field
    const char* name;         // attribute, child element or key
    const char* type;         // "element", "text", "int", "number", "0/1", "string", ...
    const char* defaultValue; // what an absent field means
    const char* does;
};

// One resource format as the reference shows it.
struct qV_FormatDoc {
    const char* title;
    const char* files; // where such files live and what they are called
    const char* intro;
    std::span<const qV_FormatField> fields;
};

// The name of a field of `table`, checked while compiling: a reader names
// every field through this, so a field the table lacks is a build error.
template <std::size_t N>
consteval const char* qV_Field(const qV_FormatField (&table)[N], std::string_view name) {
    for (const qV_FormatField& field : table)
        if (name == field.name) return field.name;
    throw "this field is missing from its format's table"; // not a constant: the build fails here
}
