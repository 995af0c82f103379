// PNG decoding and writing with libpng.
#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/render/qV_ImageHelper.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// Each side must be 1..kMaxImageSide and the area at most kMaxImagePixels. 16384 x 4096 is exactly
// 8192 x 8192 pixels and passes, while 16384 x 4097 fails on area; the product is formed only
// after both sides pass.
bool IsImageSizeAcceptable(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

namespace {

// Read cursor over the caller's bytes for libpng's read callback.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never exceeds size, so size - pos cannot wrap. A short file raises a libpng error that
    // jumps back to DecodePNG.
    if (length > src->size - src->pos) png_error(png, "unexpected end of data");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

// libpng would print to stderr; our messages say what failed instead.
void SilentError(png_structp png, png_const_charp) {
    // Must not return to libpng, so it jumps to the setjmp in the calling function.
    png_longjmp(png, 1);
}
void SilentWarning(png_structp, png_const_charp) {}

// Marks how far decoding got, which picks the log message after an error.
enum class PngStage { Init, Header, Rows };

} // namespace

bool qV_ImageHelper::DecodePNG(const uint8_t* bytes, size_t size, SImageFile& image) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The eight signature bytes are checked here, and libpng is later told to skip them.
    if (!bytes || size < 8 || std::memcmp(bytes, kSignature, 8) != 0) {
        Log("Error: File %s is not recognized as a PNG file", image.path.c_str());
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png) {
        Log("Error: png_create_read_struct failed");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Log("Error: png_create_info_struct failed");
        return false;
    }
    // Reading resumes after the signature, matching png_set_sig_bytes(png, 8) below.
    PngSource source{bytes, size, 8};
    std::vector<png_bytep> rows;
    // volatile, so the value seen after a longjmp is the last one stored.
    volatile PngStage stage = PngStage::Init;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        image.width = image.height = image.byteSize = 0;
        Log(stage == PngStage::Rows ? "Error: Error during read_image" : "Error: Error during init_io");
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    stage = PngStage::Header;

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // Only four-channel, 8-bit images are accepted; on refusal the message names the depth and
    // colour type, and any type not listed is named RGBA.
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8) {
        const int colorType = png_get_color_type(png, info);
        const int depth = png_get_bit_depth(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        const char* layout = colorType == PNG_COLOR_TYPE_PALETTE      ? "palette"
                             : colorType == PNG_COLOR_TYPE_GRAY       ? "grey"
                             : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? "grey with alpha"
                             : colorType == PNG_COLOR_TYPE_RGB        ? "RGB"
                                                                      : "RGBA";
        Log("Error: PNG image is not 32 bit format. File %s is %d-bit %s; save it as 8-bit RGBA PNG.",
            image.path.c_str(), depth, layout);
        return false;
    }
    if (!IsImageSizeAcceptable(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        Log("Error: PNG image is too large (%u x %u). File %s", static_cast<unsigned>(w),
            static_cast<unsigned>(h), image.path.c_str());
        return false;
    }
    if (!qV_ContentBudget::Fits(size_t{w} * h * 4, "image " + image.path)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Red and blue are swapped while reading, so rows land in memory as B,G,R,A.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA) png_set_bgr(png);
    // Makes png_read_image assemble interlaced images into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    stage = PngStage::Rows;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.byteSize = image.width * image.height * 4;
    // One byte beyond width x height x 4 is allocated while libpng writes, and it is cut off again
    // once reading ends.
    image.pixels.assign(static_cast<size_t>(image.byteSize) + 1, 0);
    // Each row pointer targets its own slice of pixels, w x 4 bytes apart.
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * w * 4;
    // Reads every row, and every interlace pass, into the prepared pointers at once.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.pixels.resize(static_cast<size_t>(image.byteSize));
    return true;
}

bool qV_ImageHelper::WritePNG(const uint8_t* pixels, int w, int h, const std::string& path) {
    if (!pixels || w <= 0 || h <= 0) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Log("Error: could not open %s for writing", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // A libpng error while writing frees both structs and closes the file; whatever was already
    // written stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        Log("Error: could not write PNG file %s", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are given as B,G,R,A and stored in the file in R,G,B,A order.
    png_set_bgr(png);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * w * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of the close decides success.
    return std::fclose(file) == 0;
}
