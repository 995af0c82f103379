/*
 * Streams vertices to the GPU through one GL array buffer. Map gives a pointer at the write
 * cursor, and Unmap advances the cursor by the bytes written and returns the first vertex index.
 * Calls must alternate, since Map refuses while a mapping is open. In Orphan mode each Map maps
 * unsynchronised from the cursor and renews the storage when it is full. In PersistentRing mode
 * one coherent mapping lasts for the buffer's life; moving into a segment fences the segment left
 * and waits on the fence of the segment entered.
 */
#include "engine/render/gl/qV_GlStreamBuffer.h"

#include "engine/core/Log.h"

#include <cstring>

namespace {
// A fence that has not signalled after this long belongs to a device that is
// gone; the ring then writes anyway rather than hang the program.
constexpr GLuint64 kFenceWaitNanoseconds = 2'000'000'000;
} // namespace

bool qV_GlStreamBuffer::PersistentMappingAvailable() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // GL 4.4 core includes buffer storage; older contexts need the extension to be listed.
    if (major > 4 || (major == 4 && minor >= 4)) return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_ARB_buffer_storage") == 0) return true;
    }
    return false;
}

bool qV_GlStreamBuffer::Create(size_t bytes, size_t vertexStride, Mode wanted) {
    Release();
    // A stride of 0 becomes 1, so the divisions below stay defined.
    stride = vertexStride ? vertexStride : 1;
    mode = wanted;
    const size_t pieces = (mode == Mode::PersistentRing) ? kSegments : 1;
    // Rounds down to whole strides per piece. With 1,000,000 bytes, stride 24 and 4 segments, each
    // segment gets 10416 strides (249,984 bytes) and capacity is 999,936; in Orphan mode it is
    // 999,984.
    segmentBytes = bytes / pieces / stride * stride;
    if (segmentBytes == 0) return false;
    capacity = segmentBytes * pieces;
    // Clears older errors, so the check below sees only errors from these calls.
    qV_GlTakeError();
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto size = static_cast<GLsizeiptr>(capacity);
    if (mode == Mode::PersistentRing) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, size, nullptr, flags);
        persistent = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, size, flags));
    } else {
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
    }
    // On any error, or a null persistent mapping, everything is released and buffer stays 0, so
    // Map then returns null.
    if (qV_GlTakeError() != GL_NO_ERROR || (mode == Mode::PersistentRing && !persistent)) {
        Release();
        return false;
    }
    return true;
}

void qV_GlStreamBuffer::Release() {
    // Without a device, the fences and buffer name are only forgotten.
    if (qV_GlDeviceAvailable()) {
        for (GLsync& fence : fences)
            if (fence) glDeleteSync(fence);
        // Deleting a mapped buffer unmaps it.
        if (buffer) glDeleteBuffers(1, &buffer);
    }
    for (GLsync& fence : fences)
        fence = nullptr;
    buffer = 0;
    persistent = nullptr;
    mapped = false;
    capacity = segmentBytes = cursor = 0;
    segment = 0;
}

void qV_GlStreamBuffer::EnterNextSegment() {
    // Everything drawn from the segment being left is queued by now.
    if (fences[segment]) glDeleteSync(fences[segment]);
    // The new fence follows every command queued so far, which includes every draw reading the
    // segment being left.
    fences[segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    segment = (segment + 1) % kSegments;
    cursor = static_cast<size_t>(segment) * segmentBytes;
    GLsync& next = fences[segment];
    // A segment never fenced, as on the first trip round the ring, is free at once.
    if (!next) return;
    ++renewals;
    // The flush bit makes sure the fence is submitted, so the wait can end; after 2 seconds the
    // ring writes anyway.
    GLenum state = glClientWaitSync(next, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds);
    if (state == GL_TIMEOUT_EXPIRED || state == GL_WAIT_FAILED)
        Log("Warning: the vertex stream's fence did not signal; writing anyway.");
    glDeleteSync(next);
    next = nullptr;
}

uint8_t* qV_GlStreamBuffer::Map(size_t minBytes, size_t& available) {
    available = 0;
    // A request larger than one piece could never fit: with 249,984-byte segments, asking for
    // 250,000 bytes returns null even in an empty ring.
    if (!buffer || mapped || minBytes > LargestPiece()) return nullptr;
    if (mode == Mode::PersistentRing) {
        const size_t end = static_cast<size_t>(segment + 1) * segmentBytes;
        // A mapping never straddles two segments; the unused tail of the current segment is
        // skipped.
        if (cursor + minBytes > end) EnterNextSegment();
        available = static_cast<size_t>(segment + 1) * segmentBytes - cursor;
        mapped = true;
        return persistent + cursor;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // When the rest of the storage is too small, glBufferData with no data replaces it and writing
    // restarts at 0.
    if (cursor + minBytes > capacity) {
        // Fresh storage: the draws queued so far keep reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        cursor = 0;
        ++renewals;
    }
    // Unsynchronised mapping is allowed because the cursor only moves forward within the current
    // storage, so queued draws never read the range being written. With explicit flush, only the
    // written bytes are flushed at Unmap.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                             GL_MAP_FLUSH_EXPLICIT_BIT;
    void* memory = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(cursor),
                                    static_cast<GLsizeiptr>(capacity - cursor), flags);
    if (!memory) return nullptr;
    available = capacity - cursor;
    mapped = true;
    return static_cast<uint8_t*>(memory);
}

size_t qV_GlStreamBuffer::Unmap(size_t bytes) {
    // The vertex index is cursor divided by stride: cursor 4800 with stride 24 gives 200. It is
    // returned even when nothing is mapped.
    const size_t first = cursor / stride;
    if (!mapped) return first;
    mapped = false;
    if (mode == Mode::Orphan) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The flush offset is relative to the start of the mapped range, which is the cursor.
        if (bytes) glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    // The ring's coherent persistent mapping needs no flush and no unmap; only the cursor moves.
    cursor += bytes;
    return first;
}
