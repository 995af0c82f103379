/*
 * Encodes a canvas as an 8-bit RGBA PNG file through libpng. WritePng opens the file, creates the
 * libpng write and info structures, converts the canvas to packed RGBA bytes and builds one row
 * pointer per scanline. WriteImage then writes the header, the rows and the end under a setjmp
 * guard. WritePng destroys the libpng structures whichever way that ends, before the file is
 * closed.
 */
#include "qvgen_png.h"

#include "qvgen_canvas.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// libpng reports errors by longjmp: only plain values live in this frame, so
// nothing the jump skips needed destroying or could be clobbered.
bool WriteImage(png_structp png, png_infop info, FILE* file, png_uint_32 width, png_uint_32 height,
                png_bytepp rows) {
    // When libpng raises an error it jumps back here with a nonzero value, so the function returns
    // false instead of running the remaining writes.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_rows(png, rows, height);
    png_write_end(png, info);
    return true;
}

} // namespace

bool WritePng(const Canvas& canvas, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "qvgen: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const std::vector<uint8_t> rgba = canvas.ToRgba8();
    // The row pointers point into rgba, which must stay alive until the write is done. Each row
    // starts Width * 4 bytes after the one before it; at width 683, row 2 starts at byte 5464.
    std::vector<png_const_bytep> rows(static_cast<size_t>(canvas.Height()));
    for (int y = 0; y < canvas.Height(); ++y)
        rows[static_cast<size_t>(y)] = &rgba[static_cast<size_t>(y) * canvas.Width() * 4];

    const bool written =
        WriteImage(png, info, file.get(), static_cast<png_uint_32>(canvas.Width()),
                   static_cast<png_uint_32>(canvas.Height()), const_cast<png_bytepp>(rows.data()));
    // This runs before the unique_ptr closes the file, so libpng has finished with the stream by
    // the time fclose is called.
    png_destroy_write_struct(&png, &info);
    if (!written) std::fprintf(stderr, "qvgen: libpng failed on %s\n", path.c_str());
    return written;
}
