/*
 * Implements the two streams. qV_InFileStream forwards to a C file handle and treats a missing
 * handle as failure. qV_InMemoryStream walks a byte vector with its own position and end flag.
 */
#include "engine/fs/qV_InStream.h"

#include <algorithm>
#include <cstring>

int qV_InFileStream::Sync() {
    // Seeking by zero from the current position drops the stdio read-ahead, so the handle's
    // position matches what has been consumed.
    return file_ ? std::fseek(file_.get(), 0, SEEK_CUR) : -1;
}

bool qV_InFileStream::IsEOF() {
    return !file_ || std::feof(file_.get()) != 0;
}

bool qV_InFileStream::Seek(int64_t position) {
    if (!file_ || position < 0) return false;
    // fseeko takes an off_t, so offsets beyond the range of long still work.
    return fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) == 0;
}

size_t qV_InFileStream::Read(size_t count, void* buffer) {
    if (!file_ || !buffer || count == 0) return 0;
    return std::fread(buffer, 1, count, file_.get());
}

bool qV_InStreamInterface::ReadChunk(size_t size, std::vector<uint8_t>& bytes) {
    bytes.resize(size);
    const size_t got = Read(size, bytes.data());
    bytes.resize(got);
    return got > 0;
}

int64_t qV_InFileStream::Tell() {
    return file_ ? static_cast<int64_t>(ftello(file_.get())) : -1;
}

bool qV_InMemoryStream::Seek(int64_t position) {
    // A position equal to the size is allowed (at the end), and any earlier end flag is cleared.
    if (position < 0 || static_cast<uint64_t>(position) > bytes_.size()) return false;
    position_ = static_cast<size_t>(position);
    eof_ = false;
    return true;
}

size_t qV_InMemoryStream::Read(size_t count, void* buffer) {
    if (!buffer) return 0;
    // position_ never exceeds the size, so this subtraction cannot wrap.
    const size_t got = std::min(count, bytes_.size() - position_);
    if (got > 0) std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    // Like a C stream: the end is noticed by a read that comes up short.
    if (got < count) eof_ = true;
    return got;
}
