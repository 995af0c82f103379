#pragma once
// Procedural Theora test videos: frame i is one flat Y'CbCr colour that
// differs from every other frame's (luma alone tells frames 0..199 apart), so
// a decoded pixel names the frame it came from. The alpha companions carry a
// picture whose left half is opaque and whose right half changes per frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QvVideoOptions {
    int width = 32;
    int height = 32;
    int frames = 30;
    int fpsNumerator = 25;
    int fpsDenominator = 1;
    int pixelFormat = 420; // 420, 422 or 444
};

struct QvVideoColour {
    uint8_t y, cb, cr;
};

// The colour of every pixel of frame i.
QvVideoColour QvVideoFrameColour(int frame);
// The alpha of column x of frame i: 255 in the left half; in the right half
// 0 for even frames and 64 + 16 * (i mod 8) for odd ones.
uint8_t QvVideoFrameAlpha(int frame, int x, int width);

// An Ogg Theora stream of the frames (empty on failure).
std::vector<uint8_t> QvEncodeTheora(const QvVideoOptions& options);
// An Ogg Theora stream whose pictures carry the alpha as grey: the player's
// conversion of its red channel gives QvVideoFrameAlpha back (within the
// codec's rounding).
std::vector<uint8_t> QvEncodeOggAlpha(const QvVideoOptions& options);
// ".zalpha": per frame a little-endian 32-bit byte count and the zlib-deflated
// width x height alpha bytes.
std::vector<uint8_t> QvEncodeZAlpha(const QvVideoOptions& options);

// A painted video: the painter fills frame i as width x height straight-
// alpha RGBA rows. Writes base + ".ogg" (the colour, limited-range BT.601 in
// the options' pixel format) and base + ".oggalpha" (the alpha as grey).
using QvVideoPainter = std::function<void(int frame, std::vector<uint8_t>& rgba)>;
bool QvWritePaintedVideo(const QvVideoOptions& options, const QvVideoPainter& painter,
                         const std::string& base);

// Writes base + ".ogg" and, when asked, base + ".zalpha" / ".oggalpha".
bool QvWriteVideo(const QvVideoOptions& options, const std::string& base, bool zalpha, bool oggalpha);
