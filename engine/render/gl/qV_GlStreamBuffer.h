#pragma once

#include "engine/render/gl/qV_Gl.h"

#include <cstddef>
#include <cstdint>

// The vertex buffer the batches stream into: the CPU appends each vertex once,
// straight into mapped memory, and never writes where a queued draw may still
// read, so the driver neither waits nor copies.
//
// Orphan: the buffer is mapped unsynchronized from the write cursor on for
// each batch; when it is full it is orphaned (glBufferData with no data) and
// the cursor starts again at 0 in fresh storage.
// PersistentRing: the buffer is mapped once for its whole life (buffer
// storage, GL 4.4); it is cut into segments and a fence after the last draw of
// a segment tells when the ring may write into it again.
class qV_GlStreamBuffer {
  public:
    enum class Mode { Orphan, PersistentRing };
    static constexpr int kSegments = 4;

    qV_GlStreamBuffer() = default;
    ~qV_GlStreamBuffer() { Release(); }
    qV_GlStreamBuffer(const qV_GlStreamBuffer&) = delete;
    qV_GlStreamBuffer& operator=(const qV_GlStreamBuffer&) = delete;

    // Whether the current context can map a buffer persistently.
    static bool PersistentMappingAvailable();

    // Makes a buffer of about bytes (whole strides per segment), bound to
    // GL_ARRAY_BUFFER. False, and no buffer, when the device refuses.
    [[nodiscard]] bool Create(size_t bytes, size_t stride, Mode mode);
    void Release();

    // Writable memory for at least minBytes at the write cursor; available
    // receives how many bytes may be written (whole strides). Null when
    // minBytes is larger than one piece of the buffer can ever be.
    uint8_t* Map(size_t minBytes, size_t& available);
    // Ends the mapping made by Map after bytes were written (whole strides)
    // and returns the index, in strides, of the first of them.
    size_t Unmap(size_t bytes);

    bool IsMapped() const { return mapped; }
    GLuint Id() const { return buffer; }
    size_t Capacity() const { return capacity; }
    // The most one mapping can ever offer.
    size_t LargestPiece() const { return mode == Mode::PersistentRing ? segmentBytes : capacity; }
    Mode GetMode() const { return mode; }
    // Times the storage was orphaned, or the ring waited for a fence.
    unsigned Renewals() const { return renewals; }

  private:
    void EnterNextSegment();

    GLuint buffer = 0;
    Mode mode = Mode::Orphan;
    size_t capacity = 0;
    size_t stride = 1;
    size_t segmentBytes = 0;
    size_t cursor = 0;
    int segment = 0;
    bool mapped = false;
    uint8_t* persistent = nullptr;
    GLsync fences[kSegments] = {};
    unsigned renewals = 0;
};
