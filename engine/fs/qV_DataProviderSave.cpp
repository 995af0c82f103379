/*
 * Maps "save" paths into the per-user folder <data>/<publisher>/<game>. The names are read from
 * the shared qV_SaveNames on every call, so a later SetSaveNames takes effect without rebuilding
 * the provider. The folder is created once for each distinct publisher/game pair. Every write,
 * delete, folder and space call first goes through ResolvePath, so an empty answer (no usable
 * names, no data folder, a climbing path) makes it return false.
 */
#include "engine/fs/qV_DataProviderSave.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A name becomes one folder level; anything that would add or climb levels is
// no folder name.
bool UsableFolderName(const std::string& name) {
    // For example, "a/b", "." and ".." are all refused; "My Game" is accepted.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
} // namespace

qV_DataProviderSave::qV_DataProviderSave(std::shared_ptr<const qV_SaveNames> names)
    : names_(std::move(names)) {}

std::string qV_DataProviderSave::UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is a relative HOME below.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // The password database is the fallback when HOME is unset or relative.
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.local/share";
}

std::string qV_DataProviderSave::SaveFolder() {
    if (!names_) return {};
    const std::string& publisher = names_->publisher;
    const std::string& game = names_->game;
    // Without both names there is no folder of this game: serving the data
    // folder itself would let deletions reach other programs' files.
    if (!UsableFolderName(publisher) || !UsableFolderName(game)) return {};
    const std::string dataFolder = UserDataFolder();
    if (dataFolder.empty()) return {};
    std::string folder = dataFolder + "/" + publisher + "/" + game;
    const std::string key = publisher + '/' + game;
    // The key is recorded before creation is tried, so a failed creation is not retried for the
    // same pair; a different pair creates its own folder.
    if (createdFor_ != key) {
        createdFor_ = key;
        std::error_code ec; // failures show up later as failed writes
        fs::create_directories(folder, ec);
    }
    return folder;
}

std::string qV_DataProviderSave::ResolvePath(const std::string& path) {
    if (path.compare(0, 4, "save") != 0) return {};
    const std::string folder = SaveFolder();
    if (folder.empty()) return {};
    // This cuts "save" and one separator, so "save/logfile.txt" becomes "logfile.txt". A bare
    // "save" leaves "", which resolves to the folder itself plus "/".
    const std::string rest = path.size() > 5 ? path.substr(5) : std::string();
    return JoinInside(folder, rest, path);
}

qV_FilePtr qV_DataProviderSave::NativeOpenWrite(const std::string& path, bool append) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return nullptr;
    return qV_FilePtr(std::fopen(native.c_str(), append ? "ab" : "wb"));
}

bool qV_DataProviderSave::WriteFile(const std::string& path, const void* data, size_t size, bool append) {
    qV_FilePtr file = NativeOpenWrite(path, append);
    if (!file) return false;
    // A zero-size write still opens the file, creating it (or truncating it in "wb" mode). fclose
    // must also succeed, since buffered bytes are flushed there.
    const bool written = size == 0 || (data && std::fwrite(data, size, 1, file.get()) == 1);
    return std::fclose(file.release()) == 0 && written;
}

bool qV_DataProviderSave::DeleteFile(const std::string& path) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return false;
    std::remove(native.c_str());
    return true;
}

bool qV_DataProviderSave::CreateFolder(const std::string& path) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return false;
    std::error_code ec;
    fs::create_directories(native, ec);
    return true;
}

bool qV_DataProviderSave::DeleteFolder(const std::string& path) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return false;
    std::error_code ec; // remove_all removes links themselves, never their targets
    fs::remove_all(native, ec);
    return true;
}

bool qV_DataProviderSave::HasFreeSpace(const std::string& path, uint32_t bytes) {
    const std::string native = ResolvePath(path);
    if (native.empty()) return false;
    // The file may not exist yet: ask about the nearest folder that does.
    fs::path probe(native);
    std::error_code ec;
    // Example: for ".../p/g/new/f.sav" with "new" missing, the probe climbs to ".../p/g/new" and
    // then ".../p/g". The loop stops at the root, where the parent equals the path.
    while (!probe.empty() && !fs::exists(probe, ec)) {
        const fs::path parent = probe.parent_path();
        if (parent == probe) break;
        probe = parent;
    }
    struct statvfs info {};
    if (statvfs(probe.c_str(), &info) != 0) return false;
    // f_bavail counts the blocks open to unprivileged users, and f_frsize is the size of each
    // block.
    const unsigned long long available =
        static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
    return available >= bytes;
}
