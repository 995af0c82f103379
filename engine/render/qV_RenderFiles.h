#pragma once

#include <cstdint>
#include <string>
#include <vector>

// File access of the texture code, in one place. Engine paths go through the
// engine's file manager; without one (tools, tests) they are plain files.
namespace qV_RenderFiles {

bool Exists(const std::string& path);
// Reads the whole file; false (with the file manager's "not found" line
// unless quiet) when no provider delivers it.
bool Read(const std::string& path, std::vector<uint8_t>& out);
// Replaces the file's content.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes);
bool IsQuiet();
void SetQuiet(bool quiet);

} // namespace qV_RenderFiles
