#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One bit per pixel, 1 = opaque. Bits are stored column-block major: pixel
// (x, y) is bit x mod 32 of word height * (x / 32) + y.
class qV_HitMask {
  public:
    // No mask (null) when a side lies outside 0..32767.
    static std::unique_ptr<qV_HitMask> Create(int width, int height);
    // From B,G,R,A pixels (rows of rowPitch bytes): bit = alpha byte != 0.
    static std::unique_ptr<qV_HitMask> FromAlpha(const uint8_t* pixels, int width, int height,
                                                 size_t rowPitch);

    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t WordCount() const { return words_.size(); }
    const std::vector<uint32_t>& Words() const { return words_; }
    // Positions outside the mask read as transparent.
    bool IsOpaque(int x, int y) const;
    void Set(int x, int y, bool opaque);

  private:
    qV_HitMask(int16_t w, int16_t h);
    size_t WordIndex(int x, int y) const { return static_cast<size_t>(height_) * (x / 32) + y; }

    int16_t width_;
    int16_t height_;
    std::vector<uint32_t> words_;
};
