#pragma once

// "--dev": live reload. Twice a second the game's files (everything under
// "assets", the archive included) are compared with what they were; when
// one changed, was added or went, the log gets "reloading: FILE changed" and
// the game starts again from its start in the same window.

#include "engine/facade/Quovix.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// What a folder's files were at the last look: size and modification time.
class qG_FolderWatch {
  public:
    // Folders from anywhere: at most this many files are watched.
    static constexpr size_t kMaxWatchedFiles = 20000;

    explicit qG_FolderWatch(std::string folder);
    // The first file (relative to the folder's parent) that differs from the
    // last look, or empty; the look becomes the new reference.
    std::string Changed();

  private:
    struct Stamp {
        int64_t time = 0;
        uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Look() const;

    std::string folder_;
    std::map<std::string, Stamp> files_;
};

class qG_LiveReload : public qV_ProcessListener {
  public:
    static constexpr std::chrono::milliseconds kInterval{500};

    // `restart` starts the game again; called from the frame's processing.
    qG_LiveReload(const std::string& gameFolder, std::function<void()> restart);

    void OnProcess(const qV_FrameTime& frameTime) override;

  private:
    qG_FolderWatch watch_;
    std::function<void()> restart_;
    std::chrono::steady_clock::time_point next_;
};
