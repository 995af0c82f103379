#pragma once

#include "engine/fs/qV_DataProviderBase.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

// Serves the entries of the encrypted asset archive (base name + ".pck").
// Streams and native handles are those of the loose assets folder, offered
// only for paths the archive holds. Never writable.
class qV_DataProviderArchive : public qV_DataProviderBase {
  public:
    // Opens the archive through the given read providers (last to first);
    // stays empty when none has it or it cannot be opened.
    qV_DataProviderArchive(const std::string& baseName, std::string password,
                           std::vector<std::shared_ptr<qV_DataProviderBase>> openers,
                           std::string gameFolder = {});
    ~qV_DataProviderArchive() override;

    // Exact, case-sensitive look-up of a stored name.
    bool Exists(const std::string& path) override;
    // Lower-cases the path and turns backslashes into slashes; only entries
    // stored in lower case are readable.
    [[nodiscard]] bool ReadFile(const std::string& path, std::vector<uint8_t>& out) override;

    bool IsOpen() const { return zip_ != nullptr; }
    const std::set<std::string>& EntryNames() const { return entryNames; }

    // Largest entry the reader will inflate, and the deflate ratio no honest
    // entry can exceed (about 1032:1); declared sizes beyond either are refused.
    static constexpr uint64_t kMaxEntrySize = 1ull << 30;
    static constexpr uint64_t kMaxInflateRatio = 1100;

    struct Source; // the archive file as a libzip source over the providers

  private:
    void Open(const std::string& archivePath);
    bool ReadEntry(const std::string& name, uint64_t index, std::vector<uint8_t>& out);

    ::zip* zip_ = nullptr;
    std::string password;
    std::set<std::string> entryNames;
    // First entry, in archive order, for each lower-cased stored name.
    std::unordered_map<std::string, uint64_t> firstByLowerName;
    std::unique_ptr<Source> source_;
};
