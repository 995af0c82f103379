#pragma once
// Limited-range BT.601 Y'CbCr to B,G,R,A with the integer arithmetic every
// video frame goes through.

#include <cstdint>

struct qV_YCbCrPlane {
    int width = 0, height = 0;
    int stride = 0; // bytes from one row to the next
    const uint8_t* data = nullptr;
};

enum class qV_ChromaLayout { k420, k422, k444 };

// A decoded picture: three planes (Y', Cb, Cr) and the shown region inside them.
struct qV_YCbCrPicture {
    qV_YCbCrPlane planes[3];
    qV_ChromaLayout layout = qV_ChromaLayout::k420;
    int x = 0, y = 0, width = 0, height = 0;
};

inline uint8_t qV_ClampByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One pixel: out gets blue, green, red.
inline void qV_YCbCrToBgr(int y, int cb, int cr, uint8_t* out) {
    const int l = 298 * (y - 16), d = cb - 128, e = cr - 128;
    out[0] = qV_ClampByte((l + 516 * d + 128) >> 8);
    out[1] = qV_ClampByte((l - 100 * d - 208 * e + 128) >> 8);
    out[2] = qV_ClampByte((l + 409 * e + 128) >> 8);
}

// The red channel alone: the alpha an ".oggalpha" picture carries.
inline uint8_t qV_RedFromYCr(int y, int cr) {
    return qV_ClampByte((298 * (y - 16) + 409 * (cr - 128) + 128) >> 8);
}

// Converts picture into out (B,G,R,A rows of stride pixels). Alpha comes from
// alphaBytes (width x height, rows top to bottom), else from alphaPicture's
// red, else 255. Pixels with alpha 0 get colour bytes 0.
void qV_ConvertPicture(const qV_YCbCrPicture& picture, const uint8_t* alphaBytes,
                       const qV_YCbCrPicture* alphaPicture, uint8_t* out, int stride);
