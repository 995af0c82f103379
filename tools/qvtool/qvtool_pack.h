#pragma once

#include "engine/fs/qV_ArchivePassword.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Building and listing asset archives ("assets/data.pck").
namespace qvtool {

inline constexpr const char* kArchivePassword = kQvArchivePassword;

// One entry to write: its bytes in memory, or the file to take them from.
struct PackEntry {
    std::string name;
    std::vector<uint8_t> data;
    std::filesystem::path sourceFile;
};

struct ListedEntry {
    std::string name;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    bool encrypted = false;
};

// Writes the entries under their names exactly as given, each deflated and,
// unless the password is empty, encrypted with the traditional PKWARE cipher.
[[nodiscard]] bool WriteArchive(const std::filesystem::path& out, const std::vector<PackEntry>& entries,
                                const std::string& password, std::string& error);

// The files below folder, named relative to its parent ("assets/..."), lower
// case, "/" separated, sorted. Refuses names that differ only in case. The
// file `skip` (the archive being written) is left out.
[[nodiscard]] bool CollectFolder(const std::filesystem::path& folder, const std::filesystem::path& skip,
                                 std::vector<PackEntry>& entries, std::string& error);

// CollectFolder + WriteArchive with the archive password.
[[nodiscard]] bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& out,
                              std::string& error, std::vector<std::string>* names = nullptr);

[[nodiscard]] bool ListArchive(const std::filesystem::path& archive, std::vector<ListedEntry>& entries,
                               std::string& error);

} // namespace qvtool
