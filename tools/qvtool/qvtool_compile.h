#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtool {

// Turns an XML resource into its binary form (".anm", ".prst"). Kinds the
// engine only reads as XML, and unknown documents, give false with the
// reason in error.
bool CompileXml(const std::string& xmlText, std::vector<uint8_t>& out, std::string& error);

// Reads in, compiles, writes out.
bool CompileFile(const std::string& in, const std::string& out, std::string& error);

} // namespace qvtool
