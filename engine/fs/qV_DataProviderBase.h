#pragma once

#include "engine/fs/qV_InStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A source of files for the file manager. The base class itself serves the
// loose assets folder: engine paths beginning with "assets", mapped below the
// game folder (the current directory unless one is given).
class qV_DataProviderBase {
  public:
    explicit qV_DataProviderBase(std::string gameFolder = {});
    virtual ~qV_DataProviderBase() = default;
    qV_DataProviderBase(const qV_DataProviderBase&) = delete;
    qV_DataProviderBase& operator=(const qV_DataProviderBase&) = delete;

    // Native path with "/" separators, empty when the path is not served (or
    // refused because it would climb out of the provider's folder).
    virtual std::string ResolvePath(const std::string& path);
    virtual bool Exists(const std::string& path);
    // True only when the whole, non-empty file was read.
    [[nodiscard]] virtual bool ReadFile(const std::string& path, std::vector<uint8_t>& out);
    virtual qV_FilePtr OpenFile(const std::string& path);
    virtual std::shared_ptr<qV_InStreamInterface> OpenStream(const std::string& path);
    virtual bool WriteFile(const std::string& path, const void* data, size_t size, bool append);
    virtual bool DeleteFile(const std::string& path);
    virtual bool CreateFolder(const std::string& path);
    virtual bool DeleteFolder(const std::string& path);
    virtual bool HasFreeSpace(const std::string& path, uint32_t bytes);

    bool NativeExists(const std::string& nativePath) const;
    // Regular files only, never waiting (a FIFO or a folder is refused, with
    // errno telling why).
    qV_FilePtr NativeOpenRead(const std::string& path);
    virtual qV_FilePtr NativeOpenWrite(const std::string& path, bool append);

  protected:
    // Joins a folder and a relative engine path, refusing (with one log line)
    // a relative part that would leave the folder.
    static std::string JoinInside(const std::string& folder, const std::string& relative,
                                  const std::string& enginePath);

    // Whether an existing native path really lies outside folder (through a
    // symbolic link).
    static bool LinksOutside(const std::string& folder, const std::string& native);

  private:
    std::string gameFolder_;
};
