#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <tinyxml2.h>

// Why a document did not parse, as authors need it: "FILE:LINE: what"
// ("assets/scr/mod_scr.xml:7: mismatched element (XMLElement name=objs)").
// tinyxml2's own text carries the line among its internal names.
inline std::string qV_XmlErrorText(const std::string& file, const tinyxml2::XMLDocument& document) {
    std::string what = document.ErrorName() ? document.ErrorName() : "XML_ERROR";
    if (what.rfind("XML_ERROR_", 0) == 0) what.erase(0, 10);
    if (what.rfind("XML_", 0) == 0) what.erase(0, 4);
    for (char& c : what)
        c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view full = document.ErrorStr() ? document.ErrorStr() : "";
    const size_t lineAt = full.find("Line number=");
    const size_t detailAt = lineAt == std::string_view::npos ? lineAt : full.find(": ", lineAt);
    if (detailAt != std::string_view::npos) what += " (" + std::string(full.substr(detailAt + 2)) + ")";
    const int line = document.ErrorLineNum();
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}
