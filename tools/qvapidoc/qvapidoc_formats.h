#pragma once

#include "engine/data/qV_FormatField.h"

#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace qvapidoc {

// Every resource format the reference describes, each with the table its
// reader names its fields through (the complex animation's object and text
// rows come from the tables its readers and writer walk).
std::span<const qV_FormatDoc> ResourceFormats();

// The complex animation file's fields, as its readers read them.
std::span<const qV_FormatField> ComplexAnimFields();

// The "Resource formats" part of the reference; `missing` receives one line
// for each field without a type or description.
void WriteResourceFormats(std::ostringstream& out, std::vector<std::string>& missing);

} // namespace qvapidoc
