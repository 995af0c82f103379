#pragma once

#include "engine/serial/qV_ByteBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

class qV_SerializableObject;

// Walks a byte buffer for one load. Every count read from the data is checked
// against what is left before anything is allocated for it.
class qV_ByteReader {
  public:
    // Reads the stream flag from the buffer's current position (0 when the
    // buffer is exhausted).
    explicit qV_ByteReader(qV_ByteBuffer& buffer);
    explicit qV_ByteReader(std::unique_ptr<qV_ByteBuffer> owned);
    // A reader for one element of a vector of objects: same buffer, the
    // element's field id as stream flag, one nesting level deeper.
    qV_ByteReader(const qV_ByteReader& parent, uint8_t streamFlag);
    qV_ByteReader(const qV_ByteReader&) = delete;
    qV_ByteReader& operator=(const qV_ByteReader&) = delete;

    uint8_t StreamFlag() const { return streamFlag_; }
    qV_ByteBuffer& Buffer() { return *buffer_; }
    size_t Remaining() const { return buffer_->Remaining(); }

    [[nodiscard]] bool ReadBytes(void* out, size_t count) { return buffer_->Read(out, count); }
    template <class T> [[nodiscard]] bool ReadNumber(T& out) { return ReadBytes(&out, sizeof(T)); }
    [[nodiscard]] bool ReadString(std::string& out);
    [[nodiscard]] bool ReadTaggedString(std::string& out);
    // An unsigned count of 1, 2 or 4 bytes.
    [[nodiscard]] bool ReadCount(int width, uint32_t& out);
    // The generic object reading: fields until the end byte.
    [[nodiscard]] bool ReadObject(qV_SerializableObject* record);

    // Nested objects deeper than this fail the read instead of the stack.
    static constexpr int kMaxDepth = 64;

  private:
    std::unique_ptr<qV_ByteBuffer> owned_;
    qV_ByteBuffer* buffer_;
    uint8_t streamFlag_ = 0;
    int depth_ = 0;
};
