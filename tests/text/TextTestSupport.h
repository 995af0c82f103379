/*
 * Builds test fonts from the installed font files and reads single pixels out of rendered text
 * images. Each font maker returns null, never a partly filled font, as soon as one face fails to
 * load.
 */
#pragma once

#include "engine/text/qV_Font.h"
#include "engine/text/qV_TextStyle.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Faces for text tests come straight from the Debian font packages that
// scripts/install-deps.sh installs.
inline constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A path that cannot be opened yields an empty vector without any error, and the font makers pass
// that straight to AddFace.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DejaVu Sans in all four styles.
inline std::shared_ptr<qV_Font> MakeDejaVuFont() {
    auto font = std::make_shared<qV_Font>();
    const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                            "DejaVuSans-BoldOblique.ttf"};
    for (int style = 0; style < 4; ++style)
        if (!font->AddFace(style, ReadFileBytes(std::string(kDejaVuDir) + files[style]))) return nullptr;
    return font;
}

inline std::shared_ptr<qV_Font> MakeIpaFont() {
    auto font = std::make_shared<qV_Font>();
    return font->AddFace(0, ReadFileBytes(kIpaGothic)) ? font : nullptr;
}

// One pixel of a rendered text image.
struct TextPixel {
    uint8_t b, g, r, a;
};
inline TextPixel PixelAt(const qV_TextImage& image, int x, int y) {
    // Pixels are read as four bytes each, row after row of width pixels, so x=2, y=1 in an image
    // 10 wide starts at byte (1*10+2)*4=48. Neither coordinate is checked against the image size.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
