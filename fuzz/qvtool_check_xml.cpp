// qvtool check over a game whose one resource file is the input: the
// references it follows (animation, grid and particle pictures) and the
// string ids it compares across languages. Whatever the text, the check
// ends and every problem names a file.
// The first byte chooses the file: even, a resource XML; odd, the French
// strings file beside the English one.
#include "fuzz/FuzzQuiet.h"
#include "tools/qvtool/qvtool_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const char* data, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

void Write(const fs::path& path, const std::string& text) {
    Write(path, text.data(), text.size());
}

// A small game, made once (and removed at exit): configuration, English
// strings, one atlas. The path outlives every static destructor.
const fs::path& Game() {
    static const fs::path* game = [] {
        std::string pattern = (fs::temp_directory_path() / "qv-fuzz-check-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const auto* root = new fs::path(pattern);
        Write(*root / "assets/config.json", "{\"Quovix\": {\"strings\": [\"assets/strings/strings\"]}}");
        Write(*root / "assets/strings/strings.xml",
              "<strings><table><row><id>a</id><text>A</text></row><row><id>b</id><text>B</text></row>"
              "</table></strings>");
        Write(*root / "assets/gfx/atlas.xml", "<frametexture><frame texture=\"page\"/></frametexture>");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Game(), ignored);
        });
        return root;
    }();
    return *game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    if (size == 0) return 0;
    const fs::path& game = Game();
    const bool strings = (data[0] & 1) != 0;
    const fs::path file = game / (strings ? "assets/strings/strings_fr.xml" : "assets/gfx/input.xml");
    Write(file, reinterpret_cast<const char*>(data + 1), size - 1);
    const qvtool::CheckReport report = qvtool::CheckGame(game.string());
    for (const qvtool::CheckProblem& problem : report.problems)
        if (problem.file.empty() || problem.line < 0) std::abort();
    fs::remove(file);
    return 0;
}
