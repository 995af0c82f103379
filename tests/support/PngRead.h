#pragma once

// Reads a PNG file into 8-bit RGBA rows, for tests that check pictures.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

inline bool ReadPngFile(const std::string& path, RgbaPicture& picture) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// The largest mean difference per colour channel over the tiles of two
// pictures of one size, and where it is: one missing small light fails where
// a mean over the whole frame would hide it, while rounding differences
// between GL drivers stay below a tolerance of a few levels.
struct TileDifference {
    double worst = 0;
    int x = 0, y = 0;
};

inline TileDifference WorstTileDifference(const RgbaPicture& picture, const RgbaPicture& reference,
                                          int tile = 16) {
    TileDifference result;
    for (int ty = 0; ty < picture.height; ty += tile)
        for (int tx = 0; tx < picture.width; tx += tile) {
            double sum = 0;
            int samples = 0;
            for (int y = ty; y < std::min(ty + tile, picture.height); ++y)
                for (int x = tx; x < std::min(tx + tile, picture.width); ++x) {
                    const size_t i = (static_cast<size_t>(y) * picture.width + x) * 4;
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(picture.rgba[i + c] - reference.rgba[i + c]);
                    samples += 3;
                }
            if (sum / samples > result.worst) result = {sum / samples, tx, ty};
        }
    return result;
}

// How many colours a picture shows, counted in 4-bit steps per channel: a
// nearly blank or flat picture has few.
inline int DistinctColours(const RgbaPicture& picture) {
    std::vector<bool> seen(4096);
    int distinct = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        const int key =
            (picture.rgba[i] >> 4) << 8 | (picture.rgba[i + 1] >> 4) << 4 | (picture.rgba[i + 2] >> 4);
        if (!seen[static_cast<size_t>(key)]) {
            seen[static_cast<size_t>(key)] = true;
            ++distinct;
        }
    }
    return distinct;
}
