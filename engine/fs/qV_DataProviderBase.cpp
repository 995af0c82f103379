/*
 * Serves the loose assets folder: an engine path starting with "assets" is joined below the game
 * folder (or the current directory) and refused if it climbs out, either lexically or through a
 * symbolic link. Only regular files are opened. Exists, Read, OpenFile and OpenStream all reach
 * the disk through the virtual ResolvePath, so a derived provider that overrides it reuses these
 * reads. A whole-file read takes its size from fstat and passes it through SizeAllowed before any
 * buffer is allocated. Every write operation answers false here and is left to writable providers.
 */
#include "engine/fs/qV_DataProviderBase.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/fs/qV_PathRules.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Longer native names than the system accepts are refused up front.
constexpr size_t kMaxNativePath = 4095;
} // namespace

qV_DataProviderBase::qV_DataProviderBase(std::string gameFolder) : gameFolder_(std::move(gameFolder)) {}

// Refusal is signalled by an empty string, which every caller treats as "not served". For example,
// folder "/g" and relative "assets\img\a.png" give "/g/assets/img/a.png".
std::string qV_DataProviderBase::JoinInside(const std::string& folder, const std::string& relative,
                                            const std::string& enginePath) {
    if (qV_PathRules::ClimbsOut(relative)) {
        Log("Error: refused path %s: it leaves its folder.", enginePath.c_str());
        return {};
    }
    std::string native = qV_PathRules::ForwardSlashes(folder + "/" + relative);
    if (native.size() > kMaxNativePath) {
        Log("Error: refused path %s: it is too long.", enginePath.c_str());
        return {};
    }
    return native;
}

std::string qV_DataProviderBase::ResolvePath(const std::string& path) {
    // This only tests the first six characters. The whole engine path, "assets" included, goes
    // below the folder, so "assets/x.png" becomes "<folder>/assets/x.png".
    if (path.compare(0, 6, "assets") != 0) return {};
    std::string folder = gameFolder_;
    if (folder.empty()) {
        std::error_code ec;
        // The current directory is read on each call, so changing it changes where later paths
        // resolve.
        folder = std::filesystem::current_path(ec).string();
        if (ec) return {};
    }
    std::string native = JoinInside(folder, path, path);
    // The link check runs only after the lexical join has passed, and only matters for a file that
    // already exists.
    if (!native.empty() && LinksOutside(folder, native)) {
        Log("Error: refused path %s: it leaves its folder.", path.c_str());
        return {};
    }
    return native;
}

bool qV_DataProviderBase::LinksOutside(const std::string& folder, const std::string& native) {
    // A symbolic link inside the game folder may point anywhere: what counts
    // is where the file really is. Missing files are just not found later.
    char* real = realpath(native.c_str(), nullptr);
    // realpath fails for a missing file; answering false leaves it to be reported as not found
    // later.
    if (!real) return false;
    const std::string target = real;
    std::free(real);
    char* realFolder = realpath(folder.c_str(), nullptr);
    // A folder that cannot itself be resolved counts as outside, so the path is refused.
    if (!realFolder) return true;
    std::string base = realFolder;
    std::free(realFolder);
    // The trailing slash stops "/g" from matching a target such as "/game2/a.png" by prefix alone.
    if (base.empty() || base.back() != '/') base.push_back('/');
    return target.compare(0, base.size(), base) != 0;
}

bool qV_DataProviderBase::Exists(const std::string& path) {
    const std::string native = ResolvePath(path);
    return !native.empty() && NativeExists(native);
}

bool qV_DataProviderBase::SizeAllowed(const std::string& path, uint64_t size, const qV_ReadLimit& limit,
                                      const char* noun) {
    if (size > limit.maxBytes) {
        Log("Error: %s is %llu bytes, more than %s may have (%llu); refused.", path.c_str(),
            static_cast<unsigned long long>(size), limit.kind,
            static_cast<unsigned long long>(limit.maxBytes));
        return false;
    }
    return qV_ContentBudget::Fits(static_cast<size_t>(size), std::string(noun) + " " + path);
}

qV_ReadStatus qV_DataProviderBase::Read(const std::string& path, std::vector<uint8_t>& out,
                                        const qV_ReadLimit& limit) {
    out.clear();
    if (!Exists(path)) return qV_ReadStatus::kAbsent;
    qV_FilePtr file = NativeOpenRead(path);
    if (!file) return qV_ReadStatus::kAbsent;
    // The size comes from the file system before anything is read: only
    // regular files get this far, and their size is what a read would give.
    struct stat info {};
    // An empty file answers kAbsent, so the file manager goes on to the next provider.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return qV_ReadStatus::kAbsent;
    const auto size = static_cast<uint64_t>(info.st_size);
    if (!SizeAllowed(path, size, limit)) return qV_ReadStatus::kRefused;
    // The buffer is sized inside qV_GuardedLoad; a false answer from it counts as refused, not
    // absent.
    if (!qV_GuardedLoad("file " + path, [&] {
            out.resize(static_cast<size_t>(size));
            return true;
        }))
        return qV_ReadStatus::kRefused;
    if (std::fread(out.data(), out.size(), 1, file.get()) == 1) return qV_ReadStatus::kRead;
    // A short read frees the buffer's capacity (clear would keep it) and answers kAbsent.
    std::vector<uint8_t>().swap(out);
    return qV_ReadStatus::kAbsent;
}

qV_FilePtr qV_DataProviderBase::OpenFile(const std::string& path) {
    if (!Exists(path)) return nullptr;
    return NativeOpenRead(path);
}

std::shared_ptr<qV_InStreamInterface> qV_DataProviderBase::OpenStream(const std::string& path) {
    qV_FilePtr file = OpenFile(path);
    if (!file) return nullptr;
    return std::make_shared<qV_InFileStream>(std::move(file));
}

// The base provider is read-only; each write-side call answers false unless a derived provider
// overrides it.
bool qV_DataProviderBase::WriteFile(const std::string&, const void*, size_t, bool) {
    return false;
}
bool qV_DataProviderBase::DeleteFile(const std::string&) {
    return false;
}
bool qV_DataProviderBase::CreateFolder(const std::string&) {
    return false;
}
bool qV_DataProviderBase::DeleteFolder(const std::string&) {
    return false;
}
bool qV_DataProviderBase::HasFreeSpace(const std::string&, uint32_t) {
    return false;
}

bool qV_DataProviderBase::NativeExists(const std::string& nativePath) const {
    // Existence only (F_OK); readability is found out when the file is opened.
    return !nativePath.empty() && access(nativePath.c_str(), F_OK) == 0;
}

qV_FilePtr qV_DataProviderBase::NativeOpenRead(const std::string& path) {
    const std::string native = ResolvePath(path);
    if (native.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Regular files only: opening a FIFO would wait for a writer, a device
    // could be anything. Non-blocking, so the open itself never waits.
    const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // fstat leaves info zeroed when it fails, so that case also reports EINVAL.
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = reason;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Blocking mode is restored for the later reads; if F_GETFL fails, the descriptor stays
    // non-blocking.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    // When fdopen fails, the descriptor is closed here and a null handle is returned.
    if (!file) close(fd);
    return qV_FilePtr(file);
}

qV_FilePtr qV_DataProviderBase::NativeOpenWrite(const std::string&, bool) {
    return nullptr;
}
