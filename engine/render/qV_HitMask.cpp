/*
 * Builds and queries a one-bit-per-pixel opacity mask, either blank through Create or filled from
 * the alpha bytes of B,G,R,A pixels through FromAlpha. IsOpaque and Set ignore coordinates outside
 * the mask, and every access goes through WordIndex, which gives the column-block layout.
 */
#include "engine/render/qV_HitMask.h"

qV_HitMask::qV_HitMask(int16_t w, int16_t h) : width_(w), height_(h) {
    // Even a zero width gets one column of words, so a 0 x h mask still holds h words. Width 33
    // needs (33 - 1) / 32 + 1 = 2 columns, and width 32 needs 1.
    const int columns = (w > 0) ? (w - 1) / 32 + 1 : 1;
    words_.assign(static_cast<size_t>(h) * columns, 0u);
}

std::unique_ptr<qV_HitMask> qV_HitMask::Create(int width, int height) {
    if (width < 0 || width > 32767 || height < 0 || height > 32767) return nullptr;
    return std::unique_ptr<qV_HitMask>(
        new qV_HitMask(static_cast<int16_t>(width), static_cast<int16_t>(height)));
}

std::unique_ptr<qV_HitMask> qV_HitMask::FromAlpha(const uint8_t* pixels, int width, int height,
                                                  size_t rowPitch) {
    auto mask = Create(width, height);
    // A refused size gives null, and null pixels give a blank mask of the requested size.
    if (!mask || !pixels) return mask;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + rowPitch * y;
        // Source rows are rowPitch bytes apart and may be wider than width x 4 bytes; only the
        // alpha byte at offset 3 of each pixel is read.
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 0) mask->words_[mask->WordIndex(x, y)] |= 1u << (x % 32);
    }
    return mask;
}

bool qV_HitMask::IsOpaque(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return (words_[WordIndex(x, y)] >> (x % 32)) & 1u;
}

void qV_HitMask::Set(int x, int y, bool opaque) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint32_t& w = words_[WordIndex(x, y)];
    const uint32_t bit = 1u << (x % 32);
    w = opaque ? (w | bit) : (w & ~bit);
}
