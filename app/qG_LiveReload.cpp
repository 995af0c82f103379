/*
 * Polls the game's assets folder on a steady clock and restarts the game when a snapshot of file
 * sizes and write times differs from the last one. qG_FolderWatch holds the reference snapshot;
 * Changed takes a new snapshot, reports the first difference and makes the new snapshot the
 * reference. qG_LiveReload calls it at most once per kInterval from the frame's processing.
 */
#include "app/qG_LiveReload.h"

#include "engine/core/Log.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

qG_FolderWatch::qG_FolderWatch(std::string folder) : folder_(std::move(folder)) {
    // The starting snapshot makes the first check report only edits made after construction.
    files_ = Look();
}

std::map<std::string, qG_FolderWatch::Stamp> qG_FolderWatch::Look() const {
    std::map<std::string, Stamp> files;
    std::error_code error;
    // Names are relative to the parent, so they begin with "assets/".
    const fs::path base = fs::path(folder_).parent_path();
    // The walk ends at the first directory error or when kMaxWatchedFiles entries are held.
    for (auto it = fs::recursive_directory_iterator(folder_, error);
         !error && it != fs::recursive_directory_iterator() && files.size() < kMaxWatchedFiles;
         it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        Stamp stamp;
        stamp.size = it->file_size(fileError);
        // The raw tick count of the file clock is used only for equality, never as a date.
        stamp.time = static_cast<int64_t>(it->last_write_time(fileError).time_since_epoch().count());
        if (!fileError) files.emplace(it->path().lexically_relative(base).generic_string(), stamp);
    }
    return files;
}

std::string qG_FolderWatch::Changed() {
    std::map<std::string, Stamp> now = Look();
    std::string changed;
    // Added and changed files are reported before removed ones, and the map's ordering makes the
    // alphabetically first name win.
    for (const auto& [name, stamp] : now) {
        const auto before = files_.find(name);
        if (before == files_.end() || !(before->second == stamp)) {
            changed = name;
            break;
        }
    }
    if (changed.empty())
        for (const auto& entry : files_)
            if (!now.count(entry.first)) {
                changed = entry.first;
                break;
            }
    // The reference is replaced even when nothing changed, so each edit is reported once.
    files_ = std::move(now);
    return changed;
}

qG_LiveReload::qG_LiveReload(const std::string& gameFolder, std::function<void()> restart)
    : watch_((fs::path(gameFolder) / "assets").string()), restart_(std::move(restart)),
      next_(std::chrono::steady_clock::now() + kInterval) {}

void qG_LiveReload::OnProcess(const qV_FrameTime& /*frameTime*/) {
    // Real time, whatever the frames' time: the author's edits happen in it.
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    // The next check is timed from now, so a long frame does not cause a burst of checks.
    next_ = now + kInterval;
    const std::string changed = watch_.Changed();
    if (changed.empty()) return;
    Log("reloading: %s changed", changed.c_str());
    if (restart_) restart_();
}
