#include "engine/fs/qV_DataProviderBase.h"

#include "engine/core/Log.h"
#include "engine/fs/qV_PathRules.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Longer native names than the system accepts are refused up front.
constexpr size_t kMaxNativePath = 4095;
} // namespace

qV_DataProviderBase::qV_DataProviderBase(std::string gameFolder) : gameFolder_(std::move(gameFolder)) {}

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
    if (path.compare(0, 6, "assets") != 0) return {};
    std::string folder = gameFolder_;
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
        if (ec) return {};
    }
    return JoinInside(folder, path, path);
}

bool qV_DataProviderBase::Exists(const std::string& path) {
    const std::string native = ResolvePath(path);
    return !native.empty() && NativeExists(native);
}

bool qV_DataProviderBase::ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    if (!Exists(path)) return false;
    qV_FilePtr file = NativeOpenRead(path);
    if (!file) return false;
    // Only regular files have a meaningful size; a folder opens but is no file.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (fseeko(file.get(), 0, SEEK_END) != 0) return false;
    const off_t size = ftello(file.get());
    if (size <= 0) return false;
    std::rewind(file.get());
    out.resize(static_cast<size_t>(size));
    if (std::fread(out.data(), static_cast<size_t>(size), 1, file.get()) != 1) {
        out.clear();
        return false;
    }
    return true;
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
    return !nativePath.empty() && access(nativePath.c_str(), F_OK) == 0;
}

qV_FilePtr qV_DataProviderBase::NativeOpenRead(const std::string& path) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return nullptr;
    return qV_FilePtr(std::fopen(native.c_str(), "rb"));
}

qV_FilePtr qV_DataProviderBase::NativeOpenWrite(const std::string&, bool) {
    return nullptr;
}
