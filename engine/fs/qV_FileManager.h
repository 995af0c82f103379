#pragma once

#include "engine/fs/qV_DataProviderBase.h"
#include "engine/fs/qV_DataProviderSave.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One name space over the data providers. Reads ask the read providers from
// the most recently mounted to the first; writes go to the write providers.
class qV_FileManager {
  public:
    using ProviderPtr = std::shared_ptr<qV_DataProviderBase>;

    qV_FileManager();

    // The engine's mounting: assets folder, save folder, the archive
    // "assets/data.pck" when it exists, and the save folder for writing.
    // gameFolder holds "assets/"; empty means the current directory.
    void Mount(const std::string& gameFolder = {});
    void AddReadProvider(ProviderPtr provider) { readProviders.push_back(std::move(provider)); }
    void AddWriteProvider(ProviderPtr provider) { writeProviders.push_back(std::move(provider)); }
    const std::vector<ProviderPtr>& ReadProviders() const { return readProviders; }

    // Publisher and game name of the save folder; writes are refused while
    // either is empty. The facade sets them from the configuration.
    void SetSaveNames(const std::string& publisher, const std::string& game);
    const std::shared_ptr<qV_SaveNames>& SaveNames() const { return saveNames; }

    void SetQuiet(bool value) { quiet = value; }
    bool IsQuiet() const { return quiet; }

    bool Exists(const std::string& path);
    // 0 with the bytes, or 1 after "Error: file not found %s." (unless
    // quiet). A file beyond the limit or the content budget is refused
    // before it is read: 1 after that one line, and no other provider asked.
    [[nodiscard]] int ReadFile(const std::string& path, std::vector<uint8_t>& out,
                               const qV_ReadLimit& limit = {});
    // 0 with the first non-empty native path, or 1.
    int ResolvePath(const std::string& path, std::string& native);
    int OpenFile(const std::string& path, qV_FilePtr& out);
    int OpenStream(const std::string& path, std::shared_ptr<qV_InStreamInterface>& out);
    // Appends; refused silently while a save name is empty.
    bool WriteFile(const std::string& path, const void* data, size_t size);
    bool DeleteFile(const std::string& path);
    bool CreateFolder(const std::string& path);
    bool DeleteFolder(const std::string& path);
    bool HasFreeSpace(const std::string& path, uint32_t bytes);

  private:
    bool quiet = false;
    std::vector<ProviderPtr> readProviders;
    std::vector<ProviderPtr> writeProviders;
    std::shared_ptr<qV_SaveNames> saveNames;
};
