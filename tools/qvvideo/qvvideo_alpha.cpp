/*
 * Builds the ".zalpha" stream: each frame's width x height alpha bytes come from
 * QvVideoFrameAlpha, are deflated at level 9 and follow a four-byte little-endian length. A
 * compress2 failure empties the whole result, as do zero frames or a non-positive size.
 */
#include "qvvideo_theora.h"

#include <cstddef>

#include <zlib.h>

std::vector<uint8_t> QvEncodeZAlpha(const QvVideoOptions& options) {
    std::vector<uint8_t> out;
    if (options.width <= 0 || options.height <= 0) return out;
    std::vector<uint8_t> alpha(static_cast<size_t>(options.width) * options.height);
    // compressBound gives the worst-case deflated size, so compress2 never runs out of room.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(alpha.size())));
    for (int frame = 0; frame < options.frames; ++frame) {
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x)
                alpha[static_cast<size_t>(y) * options.width + x] =
                    QvVideoFrameAlpha(frame, x, options.width);
        uLongf size = static_cast<uLongf>(packed.size());
        if (compress2(packed.data(), &size, alpha.data(), static_cast<uLong>(alpha.size()), 9) != Z_OK)
            return {};
        // Example: 300 deflated bytes are written as 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>((size >> shift) & 0xff));
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(size));
    }
    return out;
}
