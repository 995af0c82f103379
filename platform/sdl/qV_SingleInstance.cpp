#include "platform/sdl/qV_SingleInstance.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRaiseRequest[] = "raise\n";

// FNV-1a: names hold titles in any language; the key must be short and plain.
uint64_t HashName(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Abstract socket address (Linux): no file to clean up after a crash.
// The raise socket's abstract name belongs to the lock file: one per lock
// folder and game, so instances using other lock folders never meet.
socklen_t SocketAddress(const std::string& lockPath, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : lockPath)
        hash = (hash ^ c) * 1099511628211ull;
    const std::string name = "quovix-" + std::to_string(getuid()) + "-" + std::to_string(hash);
    const size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// The lock files this process holds, for a forced exit that skips the
// destructors: plain memory, so removing them is async-signal-safe.
constexpr int kMaxHeldLocks = 4;
char g_heldLocks[kMaxHeldLocks][PATH_MAX];

void RememberHeldLock(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (auto& slot : g_heldLocks) {
        if (slot[0] != '\0') continue;
        std::memcpy(slot, path.c_str(), path.size() + 1);
        return;
    }
}

void ForgetHeldLock(const std::string& path) {
    for (auto& slot : g_heldLocks)
        if (path == slot) slot[0] = '\0';
}

// Whether the open file still is the one the path names: a finishing
// instance removes its file, and one that opened it just before must not
// count the removed file's lock as its own.
bool SameFile(int fd, const std::string& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// A few tries are plenty: each retry means another instance just finished,
// or one starting up is looking at the lock files for a moment.
constexpr int kLockAttempts = 5;
constexpr useconds_t kLockRetryMicroseconds = 20 * 1000;

constexpr char kLockPrefix[] = "quovix-";
constexpr char kLockSuffix[] = ".lock";

bool IsLockFileName(const std::string& name) {
    const size_t prefix = sizeof(kLockPrefix) - 1, suffix = sizeof(kLockSuffix) - 1;
    return name.size() > prefix + suffix && name.compare(0, prefix, kLockPrefix) == 0 &&
           name.compare(name.size() - suffix, suffix, kLockSuffix) == 0;
}

// Lock files whose instance has gone (killed, or ended by a forced exit
// that could not remove them) hold no lock any more: removed, whatever
// window or display they were for, so the folder does not fill up.
void RemoveStaleLockFiles(const std::string& folder, const std::string& own) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsLockFileName(name)) continue;
        const std::string path = folder + "/" + name;
        if (path == own) continue;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // Held: its instance runs. Free and still the file of that name:
        // nobody's; removed while locked, so nobody takes it meanwhile.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

} // namespace

void qV_SingleInstance::RemoveHeldLockFiles() noexcept {
    for (auto& slot : g_heldLocks)
        if (slot[0] != '\0') unlink(slot);
}

qV_SingleInstance::qV_SingleInstance(const std::string& name) {
    char buffer[17];
    std::snprintf(buffer, sizeof(buffer), "%016llx", static_cast<unsigned long long>(HashName(name)));
    key_ = buffer;
}

qV_SingleInstance::~qV_SingleInstance() {
    if (listenFd_ >= 0) close(listenFd_);
    if (lockFd_ >= 0) {
        // Removed while still locked, so no later start takes a lock on a
        // file that is about to go.
        unlink(lockPath_.c_str());
        ForgetHeldLock(lockPath_);
        close(lockFd_); // releases the lock
    }
}

std::string qV_SingleInstance::RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return "/tmp/quovix-" + std::to_string(getuid());
}

qV_SingleInstance::Result qV_SingleInstance::Acquire() {
    const std::string folder = RuntimeFolder();
    // Private to the user: another user's saver must neither block nor be
    // raised by this one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("Warning: no folder for the instance lock (%s): %s", folder.c_str(), std::strerror(errno));
        return Result::Unknown;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || info.st_uid != getuid()) {
        Log("Warning: the instance lock folder %s belongs to someone else.", folder.c_str());
        return Result::Unknown;
    }
    lockPath_ = folder + "/" + kLockPrefix + key_ + kLockSuffix;
    RemoveStaleLockFiles(folder, lockPath_);
    // A lock file left by a killed instance is not locked by anyone: the
    // system drops a lock with its process. Such a file is simply taken over.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (attempt > 0) usleep(kLockRetryMicroseconds);
        lockFd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ < 0) {
            Log("Warning: could not open the instance lock %s: %s", lockPath_.c_str(), std::strerror(errno));
            return Result::Unknown;
        }
        if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(lockFd_);
            lockFd_ = -1;
            if (error != EWOULDBLOCK) return Result::Unknown;
            // A running instance answers at once. Silence means one that is
            // just starting, or another start sweeping stale files: again.
            if (AskToRaise()) return Result::Running;
            if (attempt + 1 < kLockAttempts) continue;
            Log("Warning: the running instance did not take the raise request.");
            return Result::Running;
        }
        if (SameFile(lockFd_, lockPath_)) {
            // Who holds it, for people looking at the folder.
            const std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(lockFd_, 0) == 0) (void)!write(lockFd_, pid.data(), pid.size());
            RememberHeldLock(lockPath_);
            StartListening();
            return Result::First;
        }
        close(lockFd_);
        lockFd_ = -1;
    }
    Log("Warning: the instance lock %s keeps changing; running anyway.", lockPath_.c_str());
    return Result::Unknown;
}

void qV_SingleInstance::StartListening() {
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return;
    sockaddr_un address;
    const socklen_t length = SocketAddress(lockPath_, address);
    // The lock makes this process the only one binding the name.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listenFd_, 4) != 0) {
        Log("Warning: raise requests cannot reach this instance: %s", std::strerror(errno));
        close(listenFd_);
        listenFd_ = -1;
    }
}

bool qV_SingleInstance::AskToRaise() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t length = SocketAddress(lockPath_, address);
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        const ssize_t size = static_cast<ssize_t>(sizeof(kRaiseRequest) - 1);
        sent = send(fd, kRaiseRequest, static_cast<size_t>(size), MSG_NOSIGNAL) == size;
    }
    close(fd);
    return sent;
}

bool qV_SingleInstance::TakeRaiseRequest() {
    if (listenFd_ < 0) return false;
    bool raise = false;
    for (;;) {
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        // The sender writes right after connecting; wait for it only briefly
        // so a silent client cannot stall a frame.
        timeval timeout{0, 100 * 1000};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char buffer[16] = {};
        const ssize_t got = recv(client, buffer, sizeof(buffer) - 1, 0);
        if (got > 0 && std::strncmp(buffer, kRaiseRequest, sizeof(kRaiseRequest) - 1) == 0) raise = true;
        close(client);
    }
    return raise;
}
