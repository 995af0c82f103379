/*
 * Serves game files from a zip archive through libzip, where the archive file itself is opened
 * through other read providers. Source adapts a provider's FILE to libzip's source-callback
 * protocol. The constructor looks for the archive among the providers and Open builds two indexes:
 * exact entry names and lowercase name to entry index. Read normalises a path and ReadEntry checks
 * the header's sizes, the file limits and the methods before inflating with the stored password.
 */
#include "engine/fs/qV_DataProviderArchive.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/fs/qV_PathRules.h"

#include <cerrno>
#include <sys/stat.h>
#include <zip.h>

// The archive file as libzip sees it: opened through the read providers and
// read with the engine's own file functions.
struct qV_DataProviderArchive::Source {
    // Archive path with ".pck" appended, asked of each opener.
    std::string path;
    // Tried from last to first; null entries are skipped.
    std::vector<std::shared_ptr<qV_DataProviderBase>> openers;
    // Held open between libzip's OPEN and CLOSE, or briefly during STAT.
    qV_FilePtr file;
    // From fstat; bounds seeks and the stored-size check in ReadEntry.
    uint64_t size = 0;
    // Kept for libzip's ZIP_SOURCE_ERROR query.
    zip_error_t error{};

    int openErrno = 0; // why the archive file could not be opened

    // errno is cleared before each opener, so an opener that fails without setting it keeps the
    // earlier reason, ENOENT by default. A directory reports EISDIR and any other non-regular file
    // or fstat failure EINVAL.
    bool EnsureOpen() {
        if (file) return true;
        openErrno = ENOENT;
        for (auto it = openers.rbegin(); it != openers.rend() && !file; ++it) {
            if (!*it) continue;
            errno = 0;
            file = (*it)->OpenFile(path);
            if (!file && errno != 0) openErrno = errno;
        }
        if (!file) return false;
        struct stat info {};
        if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
            openErrno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            file.reset();
            return false;
        }
        size = static_cast<uint64_t>(info.st_size);
        return true;
    }

    // Records the code for a later ZIP_SOURCE_ERROR query and returns -1, libzip's failure value.
    zip_int64_t Fail(int code, int systemError = 0) {
        zip_error_set(&error, code, systemError);
        return -1;
    }

    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
        // Opens again if CLOSE released the file, and rewinds so reading starts at offset 0.
        case ZIP_SOURCE_OPEN:
            if (!EnsureOpen()) return Fail(ZIP_ER_OPEN, openErrno);
            return fseeko(file.get(), 0, SEEK_SET) == 0 ? 0 : Fail(ZIP_ER_SEEK);
        case ZIP_SOURCE_READ: {
            if (!file) return Fail(ZIP_ER_INTERNAL);
            // A short read without a stream error is end of file; the count is returned, 0 at the
            // end.
            const size_t got = std::fread(data, 1, len, file.get());
            if (got < len && std::ferror(file.get())) return Fail(ZIP_ER_READ);
            return static_cast<zip_int64_t>(got);
        }
        case ZIP_SOURCE_CLOSE:
            file.reset();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error);
            if (!st) return -1;
            // STAT may come while closed; the file is opened only to learn its size and closed
            // again, leaving the state as found.
            const bool wasOpen = file != nullptr;
            if (!EnsureOpen()) return Fail(ZIP_ER_OPEN, openErrno);
            if (!wasOpen) file.reset();
            zip_stat_init(st);
            st->size = size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            // Copies the stored error into libzip's buffer.
            return zip_error_to_data(&error, data, len);
        case ZIP_SOURCE_FREE:
            file.reset();
            return 0;
        case ZIP_SOURCE_SEEK: {
            if (!file) return Fail(ZIP_ER_INTERNAL);
            const off_t current = ftello(file.get());
            // Decodes libzip's seek arguments against the current position and size; a negative
            // result means out of range, with the error already set.
            const zip_int64_t target =
                zip_source_seek_compute_offset(static_cast<zip_uint64_t>(current), size, data, len, &error);
            if (target < 0) return -1;
            return fseeko(file.get(), static_cast<off_t>(target), SEEK_SET) == 0 ? 0 : Fail(ZIP_ER_SEEK);
        }
        case ZIP_SOURCE_TELL: {
            if (!file) return Fail(ZIP_ER_INTERNAL);
            const off_t position = ftello(file.get());
            return position < 0 ? Fail(ZIP_ER_TELL) : static_cast<zip_int64_t>(position);
        }
        // Lists the commands handled; SEEK and TELL let libzip move within the archive rather than
        // read it as a stream.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        default:
            return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    // self is the Source pointer given to zip_source_function_create.
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<Source*>(self)->Handle(data, len, cmd);
    }
};

qV_DataProviderArchive::qV_DataProviderArchive(const std::string& baseName, std::string pass,
                                               std::vector<std::shared_ptr<qV_DataProviderBase>> openers,
                                               std::string gameFolder)
    : qV_DataProviderBase(std::move(gameFolder)), password(std::move(pass)),
      source_(std::make_unique<Source>()) {
    // Example: "assets\data" becomes "assets/data.pck".
    source_->path = qV_PathRules::ForwardSlashes(baseName) + ".pck";
    source_->openers = std::move(openers);
    zip_error_init(&source_->error);
    // Opens only if some provider reports the archive. Otherwise entryNames stays empty, so every
    // Read answers kAbsent.
    for (auto it = source_->openers.rbegin(); it != source_->openers.rend(); ++it) {
        if (*it && (*it)->Exists(source_->path)) {
            Open(source_->path);
            break;
        }
    }
}

void qV_DataProviderArchive::Open(const std::string& archivePath) {
    zip_error_t error;
    zip_error_init(&error);
    // Lends source_ to libzip, so the Source must outlive zip_. Once zip_open_from_source succeeds
    // the archive owns src; on failure src is freed here.
    zip_source_t* src = zip_source_function_create(&Source::Callback, source_.get(), &error);
    if (src) {
        zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
        if (!zip_) zip_source_free(src);
    }
    if (!zip_) {
        Log("Error: can't open archive %s: %s.", archivePath.c_str(), zip_error_strerror(&error));
        zip_error_fini(&error);
        return;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names: the stored bytes, without encoding conversion.
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        entryNames.insert(name);
        // emplace keeps the first index for a lowercase name: "A.png" at 3 and "a.png" at 7 both
        // map "a.png" to 3.
        firstByLowerName.emplace(qV_PathRules::LowerAscii(name), static_cast<uint64_t>(i));
    }
}

qV_DataProviderArchive::~qV_DataProviderArchive() {
    // Read-only: discarding closes the source without writing anything.
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    entryNames.clear();
    // Pairs with zip_error_init in the constructor.
    if (source_) zip_error_fini(&source_->error);
}

// Compares against stored names exactly, without the lowercasing and slash conversion Read
// applies.
bool qV_DataProviderArchive::Exists(const std::string& path) {
    return entryNames.count(path) != 0;
}

qV_ReadStatus qV_DataProviderArchive::Read(const std::string& path, std::vector<uint8_t>& out,
                                           const qV_ReadLimit& limit) {
    out.clear();
    // Example: "Sprites\Hero.PNG" becomes "sprites/hero.png".
    const std::string name = qV_PathRules::LowerAscii(qV_PathRules::ForwardSlashes(path));
    if (!zip_ || entryNames.count(name) == 0) return qV_ReadStatus::kAbsent;
    const auto found = firstByLowerName.find(name);
    if (found == firstByLowerName.end()) return qV_ReadStatus::kAbsent;
    return ReadEntry(name, found->second, out, limit);
}

qV_ReadStatus qV_DataProviderArchive::ReadEntry(const std::string& name, uint64_t index,
                                                std::vector<uint8_t>& out, const qV_ReadLimit& limit) {
    zip_stat_t st;
    if (zip_stat_index(zip_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE)) {
        Log("Error: archive entry %s has no readable header.", name.c_str());
        return qV_ReadStatus::kAbsent;
    }
    // Header sizes are the archive's word only: bound them by the archive's
    // real size and what deflate can possibly yield before allocating.
    if (st.comp_size > source_->size || st.size > st.comp_size * kMaxInflateRatio + 1024) {
        Log("Error: archive entry %s declares %llu bytes from %llu stored bytes; refused.", name.c_str(),
            static_cast<unsigned long long>(st.size), static_cast<unsigned long long>(st.comp_size));
        return qV_ReadStatus::kRefused;
    }
    // Then the limits every file has, before a byte is inflated.
    if (!SizeAllowed(name, st.size, limit, "archive entry")) return qV_ReadStatus::kRefused;
    // Refused up front: libzip's own refusal of these leaks its entry reader.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0)) {
        Log("Error: archive entry %s uses an unsupported encryption method %u.", name.c_str(),
            static_cast<unsigned>(st.encryption_method));
        return qV_ReadStatus::kRefused;
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
        Log("Error: archive entry %s uses an unsupported compression method %d.", name.c_str(),
            static_cast<int>(st.comp_method));
        return qV_ReadStatus::kRefused;
    }
    // Allocation runs inside qV_GuardedLoad; a false result is returned as kRefused.
    if (!qV_GuardedLoad("archive entry " + name, [&] {
            out.resize(static_cast<size_t>(st.size));
            return true;
        }))
        return qV_ReadStatus::kRefused;
    // The stored password is passed for each entry opened.
    zip_file_t* file = zip_fopen_index_encrypted(zip_, index, 0, password.c_str());
    if (!file) {
        Log("Error: can't open archive entry %s: %s.", name.c_str(), zip_strerror(zip_));
        // Swapping with an empty vector releases the capacity, not just the size.
        std::vector<uint8_t>().swap(out);
        return qV_ReadStatus::kAbsent;
    }
    uint64_t done = 0;
    bool ok = true;
    // zip_fread may return fewer bytes than asked; 0 or a negative result before st.size bytes
    // means the entry is truncated or failed.
    while (done < st.size) {
        const zip_int64_t got = zip_fread(file, out.data() + done, st.size - done);
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    // One more read reaches the end of the entry, where the checksum is verified.
    uint8_t extra = 0;
    // A nonzero result means data beyond the declared size or a read error.
    if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
    if (!ok) Log("Error: archive entry %s is damaged: %s.", name.c_str(), zip_file_strerror(file));
    zip_fclose(file);
    if (ok) return qV_ReadStatus::kRead;
    // No partial data reaches the caller.
    std::vector<uint8_t>().swap(out);
    return qV_ReadStatus::kAbsent;
}
