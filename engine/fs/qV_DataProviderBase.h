#pragma once

#include "engine/fs/qV_InStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How much a whole-file read may take: larger files are refused before a
// byte is read (a sparse file can claim gigabytes on a few blocks of disk).
struct qV_ReadLimit {
    // Every file the engine reads whole, loose or archived.
    static constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

    uint64_t maxBytes = kMaxFileBytes;
    const char* kind = "a game file"; // for the refusal: "more than <kind> may have"
};

enum class qV_ReadStatus {
    kRead,    // the whole, non-empty file is in the buffer
    kAbsent,  // not served here (missing, empty, unreadable): ask the next provider
    kRefused, // too large, or beyond the content budget: logged, and no other provider is asked
};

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
    // True only when the whole, non-empty file was read (within the default
    // limit).
    [[nodiscard]] bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
        return Read(path, out, qV_ReadLimit{}) == qV_ReadStatus::kRead;
    }
    // The whole file, its size checked against the limit and the content
    // budget before anything is read.
    [[nodiscard]] virtual qV_ReadStatus Read(const std::string& path, std::vector<uint8_t>& out,
                                             const qV_ReadLimit& limit);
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
    // The checks every whole-file read makes once it knows the size: the
    // limit, then the content budget (one log line when either refuses; the
    // budget's names the file as `noun` and path).
    static bool SizeAllowed(const std::string& path, uint64_t size, const qV_ReadLimit& limit,
                            const char* noun = "file");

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
