/*
 * Turns a decoded Y'CbCr picture into B,G,R,A rows, taking alpha from a byte map, from the red
 * channel of a second decoded picture, or else a fixed 255. Each picture is read at its own region
 * offset inside its planes, and its chroma sample is found by halving the coordinates as its
 * layout requires.
 */
#include "engine/media/video/qV_VideoColour.h"

#include <cstddef>

namespace {

// The Cb/Cr sample of picture pixel (x, y), in plane coordinates.
inline int ChromaOffset(const qV_YCbCrPicture& p, int fx, int fy) {
    const qV_YCbCrPlane& plane = p.planes[1];
    switch (p.layout) {
    case qV_ChromaLayout::k420:
        // 4:2:0 halves both coordinates: frame pixel (5, 3) with a chroma stride of 320 reads
        // sample 1 x 320 + 2 = 322.
        return (fy >> 1) * plane.stride + (fx >> 1);
    case qV_ChromaLayout::k422:
        return fy * plane.stride + (fx >> 1);
    case qV_ChromaLayout::k444:
        break;
    }
    return fy * plane.stride + fx;
}

// x and y are shown-picture coordinates; the alpha picture's own region offset is added, so its
// region may sit elsewhere in its planes.
inline uint8_t AlphaFromPicture(const qV_YCbCrPicture& a, int x, int y) {
    const int fx = a.x + x, fy = a.y + y;
    const uint8_t luma = a.planes[0].data[fy * a.planes[0].stride + fx];
    const uint8_t cr = a.planes[2].data[ChromaOffset(a, fx, fy)];
    return qV_RedFromYCr(luma, cr);
}

} // namespace

void qV_ConvertPicture(const qV_YCbCrPicture& picture, const uint8_t* alphaBytes,
                       const qV_YCbCrPicture* alphaPicture, uint8_t* out, int stride) {
    const qV_YCbCrPlane& luma = picture.planes[0];
    for (int y = 0; y < picture.height; ++y) {
        const int fy = picture.y + y;
        // Output rows are stride pixels of 4 bytes each, while source rows advance by the plane's
        // byte stride.
        uint8_t* row = out + static_cast<size_t>(y) * stride * 4;
        const uint8_t* lumaRow = luma.data + static_cast<ptrdiff_t>(fy) * luma.stride;
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* px = row + x * 4;
            const int fx = picture.x + x;
            uint8_t alpha = 255;
            if (alphaBytes)
                alpha = alphaBytes[static_cast<size_t>(y) * picture.width + x];
            else if (alphaPicture)
                alpha = AlphaFromPicture(*alphaPicture, x, y);
            px[3] = alpha;
            // Fully transparent pixels skip the colour arithmetic.
            if (alpha == 0) {
                px[0] = px[1] = px[2] = 0;
                continue;
            }
            const int chroma = ChromaOffset(picture, fx, fy);
            qV_YCbCrToBgr(lumaRow[fx], picture.planes[1].data[chroma], picture.planes[2].data[chroma], px);
        }
    }
}
