#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file image in memory with a read position. Reads never run past the
// content: a read that does not fit fails and leaves the position alone.
class qV_ByteBuffer {
  public:
    qV_ByteBuffer() = default;
    explicit qV_ByteBuffer(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    // Replaces the content; the read position goes back to the start offset.
    void Assign(std::vector<uint8_t> bytes);
    [[nodiscard]] bool Read(void* out, size_t count);
    size_t Remaining() const;
    size_t Length() const { return data_.size(); }
    size_t Position() const { return position_; }
    void SetPosition(size_t position) { position_ = position; }
    size_t StartOffset() const { return startOffset_; }
    void SetStartOffset(size_t offset) { startOffset_ = offset; }
    const std::vector<uint8_t>& Bytes() const { return data_; }

  private:
    std::vector<uint8_t> data_;
    size_t startOffset_ = 0;
    size_t position_ = 0;
};

// The writing side of the same encoding: little-endian numbers, strings as a
// length byte and their bytes.
class qV_ByteWriter {
  public:
    void Put(const void* data, size_t count);
    void PutU8(uint8_t value) { Put(&value, 1); }
    void PutU16(uint16_t value) { Put(&value, 2); }
    void PutU32(uint32_t value) { Put(&value, 4); }
    // Strings of 1 to 255 bytes only: the encoding has no empty string.
    [[nodiscard]] bool PutString(const std::string& text);
    // A count in 1, 2 or 4 bytes; false when it does not fit.
    [[nodiscard]] bool PutCount(size_t count, int width);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};
