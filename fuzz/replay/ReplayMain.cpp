// A plain driver for the fuzz targets: feeds every file of the folders (or
// the files) named on the command line to the target once. The normal build
// replays the committed seeds this way, so a target that stops compiling or
// a seed that crashes fails the test run without clang or libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {
bool Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const auto& entry : fs::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file() && Replay(entry.path())) ++replayed;
        } else if (Replay(path)) {
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    // A target without any seed is a mistake in the tree, not a pass.
    return replayed > 0 ? 0 : 1;
}
