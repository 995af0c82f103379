#pragma once

#include <initializer_list>
#include <string>

// The end of a "could not find" line: the file names that were tried and,
// when the resource was named with an extension of its own ("bg.png"), the
// hint that resources are named without it.
inline std::string qV_MissingFileText(const std::string& name, std::initializer_list<const char*> suffixes) {
    std::string text = " (tried ";
    bool first = true;
    for (const char* suffix : suffixes) {
        if (!first) text += ", ";
        text += name + suffix;
        first = false;
    }
    text += ")";
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size())
        text += "; name resources without their extension, e.g. \"" + name.substr(0, dot) + "\"";
    return text;
}
