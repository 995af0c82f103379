// Reading from the encrypted asset archive: many small entries (scripts,
// XML) and one large one (a video or a texture atlas).
#include "engine/fs/qV_FileManager.h"
#include "tools/qvtool/qvtool_pack.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// 1,000 entries of 2,000 bytes and one of 20u << 20 = 20,971,520 bytes.
constexpr int kSmallEntries = 1000;
constexpr size_t kSmallSize = 2000;
constexpr size_t kLargeSize = 20u << 20;

std::string SmallName(int i) {
    return "assets/small/entry" + std::to_string(i) + ".xml";
}

// Text-like content: compressible, but not a single repeated byte.
std::vector<uint8_t> Content(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // A 32-bit linear congruential step, wrapping mod 2^32; its top 8 bits mod 36 pick one of
        // the literal's 36 characters, never its terminating null.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>("<row id=\"abcdefgh\">0123456789</row>\n"[(seed >> 24) % 36]);
    }
    return bytes;
}

// One game folder with the archive, built once for all benchmarks.
struct ArchiveFixture {
    fs::path folder;
    qV_FileManager files;

    ArchiveFixture() {
        // mkdtemp fills in the trailing XXXXXX in place; without a folder there is no fixture,
        // hence the abort.
        std::string pattern = (fs::temp_directory_path() / "quovix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        fs::create_directories(folder / "assets");
        std::vector<qvtool::PackEntry> entries;
        for (int i = 0; i < kSmallEntries; ++i)
            entries.push_back({SmallName(i), Content(kSmallSize, i), {}});
        entries.push_back({"assets/large.bin", Content(kLargeSize, 7), {}});
        std::string error;
        if (!qvtool::WriteArchive(folder / "assets/data.pck", entries, qvtool::kArchivePassword, error))
            std::abort();
        // No loose copies are written, so every ReadFile below must find its entry in data.pck.
        files.Mount(folder.string());
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ArchiveFixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A function-local static: built by whichever benchmark calls it first, before its timing loop,
// then shared, and removed at program exit.
ArchiveFixture& Fixture() {
    static ArchiveFixture fixture;
    return fixture;
}

void BM_ArchiveSmallEntries(benchmark::State& state) {
    qV_FileManager& files = Fixture().files;
    std::vector<std::string> names;
    // Names are built outside the timed loop, so only the reads are measured.
    for (int i = 0; i < kSmallEntries; ++i)
        names.push_back(SmallName(i));
    // One buffer reused for every read; a nonzero result from ReadFile counts as failure.
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        for (const std::string& name : names) {
            if (files.ReadFile(name, bytes) != 0) state.SkipWithError("entry not read");
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSmallEntries);
    state.SetBytesProcessed(state.iterations() * kSmallEntries * static_cast<int64_t>(kSmallSize));
}
BENCHMARK(BM_ArchiveSmallEntries)->Unit(benchmark::kMillisecond);

void BM_ArchiveLargeEntry(benchmark::State& state) {
    qV_FileManager& files = Fixture().files;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        if (files.ReadFile("assets/large.bin", bytes) != 0) state.SkipWithError("entry not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_ArchiveLargeEntry)->Unit(benchmark::kMillisecond);
} // namespace
