#pragma once
// Cache-line aligned blocks from plain malloc. glibc serves aligned requests
// (aligned new, memalign) by carving a larger chunk and freeing its ends,
// which made an aligned allocation several times dearer than a plain one and
// fragmented the heap when a script creates 100,000 objects in a row. Here
// the block is over-allocated by the alignment and the offset to its start
// is kept in the byte before the aligned address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// align: a power of two from 2 to 256.
inline void* qV_AlignedNew(std::size_t size, std::size_t align) {
    if (size > SIZE_MAX - align) throw std::bad_alloc();
    auto* raw = static_cast<unsigned char*>(std::malloc(size + align));
    if (!raw) throw std::bad_alloc();
    // At least one byte in front of the aligned address holds the offset.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + align) & ~(static_cast<std::uintptr_t>(align) - 1);
    auto* block = raw + (aligned - start);
    block[-1] = static_cast<unsigned char>(aligned - start - 1);
    return block;
}

inline void qV_AlignedDelete(void* block) noexcept {
    if (!block) return;
    auto* bytes = static_cast<unsigned char*>(block);
    std::free(bytes - bytes[-1] - 1);
}

// For containers of over-aligned records.
template <typename T> struct qV_AlignedAllocator {
    using value_type = T;
    qV_AlignedAllocator() = default;
    template <typename U> qV_AlignedAllocator(const qV_AlignedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(qV_AlignedNew(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { qV_AlignedDelete(p); }
    template <typename U> bool operator==(const qV_AlignedAllocator<U>&) const noexcept { return true; }
};
