/*
 * Gathers a folder's files into a zip archive through libzip, and lists an archive's entries.
 * PackFolder chains CollectFolder, which walks the folder, names each file relative to the
 * folder's parent in lower case and refuses case clashes, with WriteArchive, which adds every
 * entry deflated at level 9 and, given a password, enciphered. The archive being written is passed
 * as the skip path, so a rerun does not pack its own output. ListArchive opens read-only and
 * reports each entry's sizes and whether it is encrypted.
 */
#include "tools/qvtool/qvtool_pack.h"

#include "engine/fs/qV_PathRules.h"

#include <algorithm>
#include <map>
#include <zip.h>

namespace fs = std::filesystem;

namespace qvtool {

namespace {
// Turns a libzip error code into its message text, for failures of zip_open, which leave no
// archive to ask.
std::string ZipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

constexpr const char* kEngineArchive = "assets/data.pck";

// False when b is empty or absent, so an unset skip path matches nothing; an error in either check
// also counts as different files.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !b.empty() && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}
} // namespace

bool WriteArchive(const fs::path& out, const std::vector<PackEntry>& entries, const std::string& password,
                  std::string& error) {
    if (entries.empty()) {
        error = "nothing to pack";
        return false;
    }
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even when out already exists.
    zip_t* archive = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        error = "can't create " + out.string() + ": " + ZipError(code);
        return false;
    }
    for (const PackEntry& entry : entries) {
        // libzip only reads buffer and file sources when zip_close writes the archive, so
        // entry.data and the source files must stay as they are until then; the 0 tells libzip not
        // to free the buffer.
        zip_source_t* src = entry.sourceFile.empty()
                                ? zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0)
                                : zip_source_file(archive, entry.sourceFile.c_str(), 0, -1);
        zip_int64_t index = src ? zip_file_add(archive, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            error = "can't add " + entry.name + ": " + zip_strerror(archive);
            // A source that zip_file_add refused still has to be freed here; zip_discard then
            // closes the archive without writing any of it.
            if (src) zip_source_free(src);
            zip_discard(archive);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0 ||
            (!password.empty() &&
             zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)) {
            error = "can't set up " + entry.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
    }
    // The entries are compressed and written only here; after a failed zip_close the handle is
    // still open and has to be discarded.
    if (zip_close(archive) != 0) {
        error = "can't write " + out.string() + ": " + zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

bool CollectFolder(const fs::path& folder, const fs::path& skip, std::vector<PackEntry>& entries,
                   std::string& error) {
    std::error_code ec;
    // weakly_canonical makes the root absolute, so parent_path gives the folder above it even when
    // folder is ".".
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    const fs::path base = root.parent_path();
    // Keyed by the lower-cased name, so one map both catches case clashes and gives the entries
    // their sorted order.
    std::map<std::string, std::string> byLowerName; // lower-cased -> as found
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        error = "can't read " + root.string() + ": " + ec.message();
        return false;
    }
    // increment(ec) reports a read error in ec instead of throwing; it is checked at the top of
    // the next pass.
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "can't read " + root.string() + ": " + ec.message();
            return false;
        }
        if (!it->is_regular_file(ec) || SameFile(it->path(), skip)) continue;
        // Example: root /g/assets and file /g/assets/Scr/Mod.bin give found "assets/Scr/Mod.bin"
        // and name "assets/scr/mod.bin".
        const std::string found = it->path().lexically_relative(base).generic_string();
        const std::string name = qV_PathRules::LowerAscii(found);
        if (name == kEngineArchive) continue; // an older archive is never packed into the new one
        const auto [at, added] = byLowerName.emplace(name, found);
        if (!added) {
            error = "'" + at->second + "' and '" + found + "' differ only in case";
            return false;
        }
    }
    // entries is replaced only on success, so a failed walk leaves it as it was given.
    entries.clear();
    for (const auto& [name, found] : byLowerName)
        entries.push_back({name, {}, base / found});
    return true;
}

bool PackFolder(const fs::path& folder, const fs::path& out, std::string& error,
                std::vector<std::string>* names) {
    std::vector<PackEntry> entries;
    if (!CollectFolder(folder, out, entries, error)) return false;
    if (names) {
        names->clear();
        for (const PackEntry& e : entries)
            names->push_back(e.name);
    }
    // names is filled from the collected entries before writing, so it holds them even when the
    // archive cannot be written.
    return WriteArchive(out, entries, kArchivePassword, error);
}

bool ListArchive(const fs::path& path, std::vector<ListedEntry>& entries, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        error = "can't open " + path.string() + ": " + ZipError(code);
        return false;
    }
    entries.clear();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Entries whose stat fails are left out; ZIP_FL_ENC_RAW returns names as stored,
        // unconverted.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
        ListedEntry e;
        e.name = (st.valid & ZIP_STAT_NAME) ? st.name : "";
        e.size = st.size;
        e.compressedSize = st.comp_size;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        entries.push_back(std::move(e));
    }
    zip_discard(archive);
    return true;
}

} // namespace qvtool
