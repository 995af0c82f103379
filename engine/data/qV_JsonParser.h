#pragma once

#include "engine/data/qV_Data.h"

#include <string>
#include <string_view>

// Reads one JSON value from the start of a text into a qV_Data tree. Every
// error is one log line; the first error ends the parse with a null result.
class qV_JsonParser {
  public:
    // The root value, or null after an error. Text after the value is ignored.
    // With a source (the file's name) an error names it with the line and
    // column of the offending token; without one it gives the byte offset.
    [[nodiscard]] qV_DataPtr Parse(std::string_view text, std::string_view source = {});

    // Reads the whole file through the file manager and parses it; null when
    // the file cannot be read or does not parse. Files over kMaxFileBytes
    // are refused before they are read.
    [[nodiscard]] static qV_DataPtr LoadJson(const std::string& path, const char* kind = "a JSON document");

    // Every JSON document the program reads is small (configurations);
    // parsed values take many times their text, so larger files are refused.
    static constexpr size_t kMaxFileBytes = size_t{1} << 20;
};
