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
    // stored in lower case are readable. Declared sizes are checked before
    // anything is inflated.
    [[nodiscard]] qV_ReadStatus Read(const std::string& path, std::vector<uint8_t>& out,
                                     const qV_ReadLimit& limit) override;

    bool IsOpen() const { return zip_ != nullptr; }
    const std::set<std::string>& EntryNames() const { return entryNames; }

    // The deflate ratio no honest entry can exceed (about 1032:1); declared
    // sizes beyond it are refused, like those beyond the read's limit.
    static constexpr uint64_t kMaxInflateRatio = 1100;

    struct Source; // the archive file as a libzip source over the providers

  private:
    void Open(const std::string& archivePath);
    qV_ReadStatus ReadEntry(const std::string& name, uint64_t index, std::vector<uint8_t>& out,
                            const qV_ReadLimit& limit);

    ::zip* zip_ = nullptr;
    std::string password;
    std::set<std::string> entryNames;
    // First entry, in archive order, for each lower-cased stored name.
    std::unordered_map<std::string, uint64_t> firstByLowerName;
    std::unique_ptr<Source> source_;
};
