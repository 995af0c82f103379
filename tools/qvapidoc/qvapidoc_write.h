#pragma once

#include <string>
#include <vector>

namespace qvapidoc {

// The reference in Markdown, read from the registries of a freshly created
// engine (script host and object kinds). `missing` receives one line for
// each function, kind, property, message or curve without a description.
std::string WriteReference(std::vector<std::string>& missing);

} // namespace qvapidoc
