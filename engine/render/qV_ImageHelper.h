#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded image: 4 bytes per pixel in blue, green, red, alpha order, rows
// top to bottom, each exactly width x 4 bytes.
struct SImageFile {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    int byteSize = 0;
    std::string path; // for messages only
};

// Decoded images larger than this on either side, or with more pixels than
// kMaxImagePixels, are refused before any pixel memory is allocated: a
// hostile header must not make us reserve gigabytes.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;

// Image decoders and writers. Each decoder logs one line and answers false on
// any problem; image.path names the file in messages.
class qV_ImageHelper {
  public:
    [[nodiscard]] static bool DecodePNG(const uint8_t* bytes, size_t size, SImageFile& image);
    [[nodiscard]] static bool DecodeJPEG(const uint8_t* bytes, size_t size, SImageFile& image);

    // Encodes B,G,R,A pixels (rows top to bottom) as a baseline JPEG with the
    // standard tables scaled to 6 percent (libjpeg's quality 97).
    [[nodiscard]] static bool EncodeJPEG(const uint8_t* pixels, int w, int h, std::vector<uint8_t>& out);
    // Same, written to a file of the operating system.
    [[nodiscard]] static bool WriteJPEG(const uint8_t* pixels, int w, int h, const std::string& path);
    // B,G,R,A pixels as an 8-bit RGBA PNG file of the operating system.
    [[nodiscard]] static bool WritePNG(const uint8_t* pixels, int w, int h, const std::string& path);
};

// Whether w x h is within the decoders' size limits.
bool IsImageSizeAcceptable(int64_t w, int64_t h);
