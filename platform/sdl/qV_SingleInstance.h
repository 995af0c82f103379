#pragma once

#include <string>

// One running instance per user and name. The first instance holds a lock
// file and listens on a local socket named like it; a later start finds the
// lock taken, asks the first instance over the socket to raise its window
// and leaves. Savers drawing into a host's window take one name per window,
// so one saver per monitor can run. The lock file goes when the instance
// ends; one left by a killed instance is taken over.
class qV_SingleInstance {
  public:
    enum class Result {
        First,   // this process is the instance; it listens for raise requests
        Running, // another instance holds the name and was asked to raise its window
        Unknown  // the lock could not be made (no runtime folder): run anyway
    };

    // `name` is any text (window class and title, target window); it is
    // reduced to a safe file and socket name.
    explicit qV_SingleInstance(const std::string& name);
    ~qV_SingleInstance();
    qV_SingleInstance(const qV_SingleInstance&) = delete;
    qV_SingleInstance& operator=(const qV_SingleInstance&) = delete;

    [[nodiscard]] Result Acquire();

    // Takes every pending request without waiting; true when one of them
    // asked to raise the window.
    bool TakeRaiseRequest();

    // Removes the lock files of every instance lock this process holds,
    // without releasing anything else: for a forced exit. Async-signal-safe.
    static void RemoveHeldLockFiles() noexcept;

    // The per-user folder that holds the lock files.
    static std::string RuntimeFolder();
    const std::string& LockPath() const { return lockPath_; }

  private:
    void StartListening();
    bool AskToRaise() const;

    std::string key_;
    std::string lockPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
};
