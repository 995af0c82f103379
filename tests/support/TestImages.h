#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Image files made by our own encoders for the texture tests.
namespace TestImages {

// A PNG of any libpng colour type and depth; pixels are raw rows in that
// format (for RGBA 8: R,G,B,A per pixel).
std::vector<uint8_t> Png(int w, int h, int colorType, int bitDepth, const std::vector<uint8_t>& rows);
// An 8-bit RGBA PNG of transparent pixels, made a row at a time and quickly
// (for sizes whose whole pixel buffer a test should not hold).
std::vector<uint8_t> BlankRgbaPng(int w, int h);
// An 8-bit RGBA PNG from B,G,R,A pixels.
std::vector<uint8_t> PngFromBgra(int w, int h, const std::vector<uint8_t>& bgra);
// A PNG whose header claims w x h followed by a token data chunk.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h);
// A one-component (grayscale) JPEG.
std::vector<uint8_t> GrayJpeg(int w, int h);

// A folder under the system's temporary folder, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Full path of a file inside, as an engine-style name with "/".
    std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& relative, const std::string& text) const;

  private:
    std::filesystem::path dir_;
};

} // namespace TestImages
