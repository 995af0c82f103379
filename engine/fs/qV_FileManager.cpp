/*
 * Combines the providers into one name space. Each query runs over a provider list from last to
 * first and stops at the first provider that answers. Mount fixes the order: the archive, mounted
 * last, is asked before the save folder, and the loose assets folder comes last of all. The write
 * provider is a separate save provider sharing the same qV_SaveNames object, so SetSaveNames
 * reaches both. Calls returning int answer 0 on success and 1 otherwise.
 */
#include "engine/fs/qV_FileManager.h"

#include "engine/core/Log.h"
#include "engine/fs/qV_ArchivePassword.h"
#include "engine/fs/qV_DataProviderArchive.h"

namespace {
constexpr const char* kArchiveBase = "assets/data";

// Asks providers from the last to the first until one answers.
template <typename Fn> bool LastToFirst(const std::vector<qV_FileManager::ProviderPtr>& providers, Fn&& ask) {
    // Null entries in the list are skipped.
    for (auto it = providers.rbegin(); it != providers.rend(); ++it)
        if (*it && ask(**it)) return true;
    return false;
}
bool Found(const std::string& native) {
    return !native.empty();
}
template <typename Ptr> bool Found(const Ptr& pointer) {
    return pointer != nullptr;
}

// 0 with the first answer found (last provider to first), or 1.
template <typename T, typename Fn>
int FirstFound(const std::vector<qV_FileManager::ProviderPtr>& providers, T& out, Fn&& ask) {
    // out is reset first, so a miss leaves it empty or null.
    out = T{};
    return LastToFirst(providers,
                       [&](qV_DataProviderBase& p) {
                           out = ask(p);
                           return Found(out);
                       })
               ? 0
               : 1;
}
} // namespace

qV_FileManager::qV_FileManager() : saveNames(std::make_shared<qV_SaveNames>()) {}

void qV_FileManager::Mount(const std::string& gameFolder) {
    AddReadProvider(std::make_shared<qV_DataProviderBase>(gameFolder));
    AddReadProvider(std::make_shared<qV_DataProviderSave>(saveNames));
    // This Exists runs before the archive is added, so only the assets and save providers answer
    // it. The archive receives the read providers mounted so far as its openers.
    if (Exists(std::string(kArchiveBase) + ".pck"))
        AddReadProvider(std::make_shared<qV_DataProviderArchive>(kArchiveBase, kQvArchivePassword,
                                                                 readProviders, gameFolder));
    AddWriteProvider(std::make_shared<qV_DataProviderSave>(saveNames));
}

void qV_FileManager::SetSaveNames(const std::string& publisher, const std::string& game) {
    saveNames->publisher = publisher;
    saveNames->game = game;
}

bool qV_FileManager::Exists(const std::string& path) {
    return LastToFirst(readProviders, [&](qV_DataProviderBase& p) { return p.Exists(path); });
}

int qV_FileManager::ReadFile(const std::string& path, std::vector<uint8_t>& out, const qV_ReadLimit& limit) {
    out.clear();
    qV_ReadStatus status = qV_ReadStatus::kAbsent;
    // The search stops at the first status other than kAbsent. A kRefused therefore ends it, and a
    // refused archive entry is not read from the loose folder instead.
    LastToFirst(readProviders, [&](qV_DataProviderBase& p) {
        status = p.Read(path, out, limit);
        return status != qV_ReadStatus::kAbsent;
    });
    if (status == qV_ReadStatus::kRead) return 0;
    // Cleared again so that every failed call leaves out empty, whatever a provider put in it.
    out.clear();
    if (status == qV_ReadStatus::kRefused) return 1;
    // "Not found" is logged only when every provider answered kAbsent; a refusal has already
    // logged its own line.
    if (!quiet) Log("Error: file not found %s.", path.c_str());
    return 1;
}

int qV_FileManager::ResolvePath(const std::string& path, std::string& native) {
    return FirstFound(readProviders, native, [&](qV_DataProviderBase& p) { return p.ResolvePath(path); });
}

int qV_FileManager::OpenFile(const std::string& path, qV_FilePtr& out) {
    return FirstFound(readProviders, out, [&](qV_DataProviderBase& p) { return p.OpenFile(path); });
}

int qV_FileManager::OpenStream(const std::string& path, std::shared_ptr<qV_InStreamInterface>& out) {
    return FirstFound(readProviders, out, [&](qV_DataProviderBase& p) { return p.OpenStream(path); });
}

bool qV_FileManager::WriteFile(const std::string& path, const void* data, size_t size) {
    // Checked before any provider is asked, and without a log line. Writes always append.
    if (saveNames->publisher.empty() || saveNames->game.empty()) return false;
    if (LastToFirst(writeProviders,
                    [&](qV_DataProviderBase& p) { return p.WriteFile(path, data, size, true); }))
        return true;
    if (!quiet) Log("Error while saving data to file %s.", path.c_str());
    return false;
}

bool qV_FileManager::DeleteFile(const std::string& path) {
    // No save-name check here: the save provider's own ResolvePath refuses unusable names.
    return LastToFirst(writeProviders, [&](qV_DataProviderBase& p) { return p.DeleteFile(path); });
}

bool qV_FileManager::CreateFolder(const std::string& path) {
    return LastToFirst(writeProviders, [&](qV_DataProviderBase& p) { return p.CreateFolder(path); });
}

bool qV_FileManager::DeleteFolder(const std::string& path) {
    return LastToFirst(writeProviders, [&](qV_DataProviderBase& p) { return p.DeleteFolder(path); });
}

bool qV_FileManager::HasFreeSpace(const std::string& path, uint32_t bytes) {
    return LastToFirst(writeProviders, [&](qV_DataProviderBase& p) { return p.HasFreeSpace(path, bytes); });
}
