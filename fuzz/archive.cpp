// Opens the fuzzer's bytes as the asset archive and reads every entry.
#include "engine/fs/qV_ArchivePassword.h"
#include "engine/fs/qV_DataProviderArchive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Created once per process: a private directory under /dev/shm when that exists, otherwise under
// the system temp directory, with an assets subfolder that every input reuses.
std::string GameFolder() {
    static const std::string folder = [] {
        const char* shm = "/dev/shm";
        std::string pattern =
            (std::filesystem::exists(shm) ? std::string(shm)
                                          : std::filesystem::temp_directory_path().string()) +
            "/quovix-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed;
        // without a folder the target cannot run at all.
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directories(pattern + "/assets");
        return pattern;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = GameFolder();
    // Each input overwrites the same file.
    FILE* file = std::fopen((folder + "/assets/data.pck").c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    auto assets = std::make_shared<qV_DataProviderBase>(folder);
    // The archive name has no extension; the file written above is assets/data.pck under the same
    // folder.
    qV_DataProviderArchive archive("assets/data", kQvArchivePassword, {assets}, folder);
    std::vector<uint8_t> bytes;
    // The results are ignored: only that reading every listed entry completes matters. bytes is
    // reused for each entry.
    for (const std::string& name : archive.EntryNames()) {
        (void)archive.ReadFile(name, bytes);
        (void)archive.Exists(name);
    }
    return 0;
}
