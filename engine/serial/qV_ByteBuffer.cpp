/*
 * Reads and writes a little-endian binary form: qV_ByteBuffer holds the bytes and a read position
 * that starts at startOffset_ and moves on with each successful read, while qV_ByteWriter appends
 * raw bytes, length-prefixed strings and counts of a chosen width.
 */
#include "engine/serial/qV_ByteBuffer.h"

#include <bit>
#include <cstring>

// Read copies bytes straight into native values, which matches the binary form only on
// little-endian hosts.
static_assert(std::endian::native == std::endian::little, "the binary form is little-endian");

void qV_ByteBuffer::Assign(std::vector<uint8_t> bytes) {
    data_ = std::move(bytes);
    // New bytes restart reading at startOffset_, so bytes before it are skipped.
    position_ = startOffset_;
}

size_t qV_ByteBuffer::Remaining() const {
    // A position outside startOffset_..size counts as nothing left, so every Read then fails.
    if (position_ < startOffset_ || position_ > data_.size()) return 0;
    return data_.size() - position_;
}

bool qV_ByteBuffer::Read(void* out, size_t count) {
    // A failed read leaves both out and the position untouched.
    if (position_ < startOffset_ || count > Remaining()) return false;
    if (count) std::memcpy(out, data_.data() + position_, count);
    position_ += count;
    return true;
}

void qV_ByteWriter::Put(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

bool qV_ByteWriter::PutString(const std::string& text) {
    // The one-byte length prefix allows 1 to 255 bytes; "abc" writes 3, then a, b, c. Empty or
    // longer text writes nothing.
    if (text.empty() || text.size() > 255) return false;
    PutU8(static_cast<uint8_t>(text.size()));
    Put(text.data(), text.size());
    return true;
}

// Only widths 1, 2 and 4 are written; any other width, or a count too large for its width, writes
// nothing and returns false.
bool qV_ByteWriter::PutCount(size_t count, int width) {
    switch (width) {
    case 1:
        if (count > 0xFF) return false;
        PutU8(static_cast<uint8_t>(count));
        return true;
    case 2:
        if (count > 0xFFFF) return false;
        PutU16(static_cast<uint16_t>(count));
        return true;
    case 4:
        if (count > 0xFFFFFFFFu) return false;
        PutU32(static_cast<uint32_t>(count));
        return true;
    default:
        return false;
    }
}
