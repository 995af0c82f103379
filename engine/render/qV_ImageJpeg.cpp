// JPEG decoding and the JPEG writer with libjpeg.
#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/render/qV_ImageHelper.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace {

// jpeg_error_mgr comes first, so the cinfo->err pointer libjpeg passes back can be cast to the
// whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Installed as error_exit, so a libjpeg error unwinds to the setjmp in DecodeJPEG or EncodeJPEG,
// and that code destroys the codec object.
void JumpOnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Warnings (a truncated scan, say) would go to stderr; the decoder copes.
void SilentMessage(j_common_ptr) {}

} // namespace

bool qV_ImageHelper::DecodeJPEG(const uint8_t* bytes, size_t size, SImageFile& image) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JumpOnError;
    err.base.output_message = SilentMessage;
    // Any libjpeg error after this point returns here with a nonzero value; the image is reset to
    // empty so a caller never gets a partly filled picture.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        image.width = image.height = image.byteSize = 0;
        Log("Error: JPEG code has signaled an error. File %s", image.path.c_str());
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The codec object already exists at this point, so it is destroyed on this early refusal too.
    if (!bytes || size == 0) {
        jpeg_destroy_decompress(&cinfo);
        Log("File %s is not have jpg header", image.path.c_str());
        return false;
    }
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        Log("File %s is not have jpg header", image.path.c_str());
        return false;
    }
    // Only three-component colour images are taken; libjpeg-turbo would
    // happily expand grayscale to RGB, so ask the stream, not the output.
    if (cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        Log("Error: JPEG image is not 24 bit format. File %s", image.path.c_str());
        return false;
    }
    if (!IsImageSizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        Log("Error: JPEG image is too large (%u x %u). File %s", cinfo.image_width, cinfo.image_height,
            image.path.c_str());
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The budget is asked for the decoded B,G,R,A size, width x height x 4; 1024 x 768 asks for
    // 3,145,728 bytes.
    if (!qV_ContentBudget::Fits(size_t{cinfo.image_width} * cinfo.image_height * 4, "image " + image.path)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // After start, the output must still be three samples per pixel, to match the three-byte row
    // buffer and the swizzle below.
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        Log("Error: JPEG image is not 24 bit format. File %s", image.path.c_str());
        return false;
    }
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.byteSize = image.width * image.height * 4;
    // Zero-filled, so rows left unread when the loop stops early stay black with zero alpha.
    image.pixels.assign(static_cast<size_t>(image.byteSize), 0);
    // The row lives in libjpeg's pool: an error jumps past this frame, and
    // jpeg_destroy_decompress frees it either way.
    JSAMPARRAY rowBuffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                      cinfo.output_width * 3, 1);
    const JSAMPROW row = rowBuffer[0];
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row is taken before the read because jpeg_read_scanlines advances output_scanline; a
        // read that returns other than 1 ends the loop and keeps what was decoded.
        const size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, rowBuffer, 1) != 1) break;
        uint8_t* dst = image.pixels.data() + y * static_cast<size_t>(image.width) * 4;
        for (int x = 0; x < image.width; ++x) {
            // libjpeg's R,G,B becomes B,G,R, and alpha is always fully opaque.
            dst[x * 4 + 0] = row[x * 3 + 2];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 0];
            dst[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// out is cleared first, so every failure leaves it empty; on success it holds the whole stream
// copied out of the buffer that jpeg_mem_dest allocates.
bool qV_ImageHelper::EncodeJPEG(const uint8_t* pixels, int w, int h, std::vector<uint8_t>& out) {
    out.clear();
    if (!pixels || w <= 0 || h <= 0) return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JumpOnError;
    err.base.output_message = SilentMessage;
    // On error, both the codec object and any buffer jpeg_mem_dest has allocated so far are
    // released.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        Log("Error: JPEG code has signaled an error while writing");
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The standard luminance and chrominance tables scaled to 6 percent,
    // which is what quality 97 means; baseline not forced.
    jpeg_set_linear_quality(&cinfo, 6, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Source rows are tightly packed at w x 4 bytes each; this writer takes no separate pitch.
        const uint8_t* src = pixels + static_cast<size_t>(cinfo.next_scanline) * w * 4;
        for (int x = 0; x < w; ++x) {
            // Reorders B,G,R,A into the R,G,B row libjpeg expects and drops alpha.
            row[x * 3 + 0] = src[x * 4 + 2];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 0];
        }
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress, so the copy must
    // follow it.
    out.assign(buffer, buffer + bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

// Encoding happens in memory first, so no file is created when encoding fails.
bool qV_ImageHelper::WriteJPEG(const uint8_t* pixels, int w, int h, const std::string& path) {
    std::vector<uint8_t> encoded;
    if (!EncodeJPEG(pixels, w, h, encoded)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
    // fclose runs even after a short write, and a failing close also reports false.
    return (std::fclose(file) == 0) && ok;
}
