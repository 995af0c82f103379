/*
 * Routes the texture code's existence checks, whole-file reads, replacing writes and quiet flag to
 * the engine's file manager when one exists, and to plain binary std::fstream files otherwise.
 * With a file manager, the quiet state lives there and g_quiet is left untouched.
 */
#include "engine/render/qV_RenderFiles.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"

#include "engine/fs/qV_FileManager.h"

#include <fstream>
#include <iterator>

namespace {

// Quiet flag of the plain-file path only; it silences ReadPlainFile's not-found line.
bool g_quiet = false;

bool ReadPlainFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!g_quiet) Log("Error: file not found %s.", path.c_str());
        return false;
    }
    // istreambuf_iterator skips no whitespace, so binary content arrives byte for byte.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

namespace qV_RenderFiles {

bool Exists(const std::string& path) {
    if (auto* fm = qV_Engine().fileManager) return fm->Exists(path);
    return std::ifstream(path, std::ios::binary).good();
}

bool Read(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    // Only a ReadFile result of 0 counts as success.
    if (auto* fm = qV_Engine().fileManager) return fm->ReadFile(path, out) == 0;
    return ReadPlainFile(path, out);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (auto* fm = qV_Engine().fileManager) {
        // The file manager appends; a screenshot replaces the old one.
        fm->DeleteFile(path);
        return fm->WriteFile(path, bytes.data(), bytes.size());
    }
    // trunc drops the old content, like the delete-then-write of the file manager branch.
    std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(outFile);
}

bool IsQuiet() {
    if (auto* fm = qV_Engine().fileManager) return fm->IsQuiet();
    return g_quiet;
}

void SetQuiet(bool quiet) {
    if (auto* fm = qV_Engine().fileManager) {
        fm->SetQuiet(quiet);
        return;
    }
    g_quiet = quiet;
}

} // namespace qV_RenderFiles
