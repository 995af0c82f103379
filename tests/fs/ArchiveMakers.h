#pragma once

#include "support/SaverProgram.h"
#include "support/TempFolder.h"
#include "tools/qvtool/qvtool_pack.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using ArchiveFiles = std::vector<std::pair<std::string, std::string>>; // name, content

// Writes an archive with the pack tool's writer, names exactly as given.
inline bool MakeArchiveWithPackTool(const std::filesystem::path& out, const ArchiveFiles& files,
                                    const std::string& password = qvtool::kArchivePassword) {
    std::vector<qvtool::PackEntry> entries;
    for (const auto& [name, content] : files)
        entries.push_back({name, {content.begin(), content.end()}, {}});
    std::string error;
    return qvtool::WriteArchive(out, entries, password, error);
}

// Writes an archive with Info-ZIP's zip program (zip -P), as a game maker
// without our tools would.
inline bool MakeArchiveWithZip(const std::filesystem::path& out, const ArchiveFiles& files,
                               const std::string& password = qvtool::kArchivePassword) {
    TempFolder staging;
    std::string names;
    for (const auto& [name, content] : files) {
        staging.Write(name, content);
        names += " '" + name + "'";
    }
    std::filesystem::remove(out);
    const std::string command = "cd '" + staging.Path().string() + "' && zip -q -X -P '" + password + "' '" +
                                std::filesystem::absolute(out).string() + "'" + names;
    return RunCommand(command).exitCode == 0;
}
