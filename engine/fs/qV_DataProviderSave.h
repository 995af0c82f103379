#pragma once

#include "engine/fs/qV_DataProviderBase.h"

#include <memory>
#include <string>

// The two folder levels of the per-user save folder. The file manager owns
// them; the facade fills them from the configuration.
struct qV_SaveNames {
    std::string publisher;
    std::string game;
};

// Serves engine paths beginning with "save": the first five characters are
// cut and the rest is placed below $XDG_DATA_HOME (else ~/.local/share) +
// "/" + publisher + "/" + game. Writable.
class qV_DataProviderSave : public qV_DataProviderBase {
  public:
    explicit qV_DataProviderSave(std::shared_ptr<const qV_SaveNames> names);

    std::string ResolvePath(const std::string& path) override;
    bool WriteFile(const std::string& path, const void* data, size_t size, bool append) override;
    bool DeleteFile(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool DeleteFolder(const std::string& path) override;
    bool HasFreeSpace(const std::string& path, uint32_t bytes) override;
    qV_FilePtr NativeOpenWrite(const std::string& path, bool append) override;

    // The per-user data folder ($XDG_DATA_HOME when absolute, else
    // $HOME/.local/share); empty when neither can be found.
    static std::string UserDataFolder();

  private:
    // The game's save folder, created on its first use; empty while a name is
    // empty or unusable as a folder name.
    std::string SaveFolder();

    std::shared_ptr<const qV_SaveNames> names_;
    std::string createdFor_;
};
