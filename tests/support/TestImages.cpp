/*
 * Builds image files in memory for the texture tests. PNGs go through libpng, whose output a write
 * callback appends to a vector. A hand-made PNG carries only a signed IHDR and a stub IDAT, and a
 * grey JPEG uses libjpeg's memory destination. TempDir gives each object a numbered folder under
 * the temp folder, deleted with its contents on destruction.
 */
#include "tests/support/TestImages.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

namespace TestImages {

namespace {
// libpng's write callback: the io pointer is the vector handed to png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// The CRC-32 that PNG chunks need, one bit at a time. 0u - (crc & 1u) is all ones when the low bit
// is set, so the polynomial is XORed in only then.
uint32_t Crc(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores numbers big-endian: 13 becomes 00 00 00 0D.
void PutBE(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<uint8_t>(x >> s));
}
} // namespace

namespace {
// Writes the PNG a row at a time: `row(y)` gives row y in the file's format.
template <typename Row>
std::vector<uint8_t> WritePng(int w, int h, int colorType, int bitDepth, bool fast, Row row) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error, and the caller then gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // No filtering and zlib level 1 trade file size for speed on very large images.
    if (fast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    // Palette images get a two-entry table, so their indices must be 0 or 1.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(row(y, png_get_rowbytes(png, info))));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
} // namespace

// rows must hold h packed rows; row y starts at rowBytes * y.
std::vector<uint8_t> Png(int w, int h, int colorType, int bitDepth, const std::vector<uint8_t>& rows) {
    return WritePng(w, h, colorType, bitDepth, false,
                    [&](int y, size_t rowBytes) { return rows.data() + rowBytes * y; });
}

std::vector<uint8_t> BlankRgbaPng(int w, int h) {
    // One zeroed row, transparent black, is handed out for every y, so memory stays at one row
    // whatever the height.
    const std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    return WritePng(w, h, PNG_COLOR_TYPE_RGBA, 8, true, [&](int, size_t) { return row.data(); });
}

// Swaps bytes 0 and 2 of each pixel; a trailing partial pixel stays zero.
std::vector<uint8_t> PngFromBgra(int w, int h, const std::vector<uint8_t>& bgra) {
    std::vector<uint8_t> rgba(bgra.size());
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    return Png(w, h, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

// After the signature comes a chunk length of 13 for IHDR's data. Its CRC covers the type and data
// but not the length.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PutBE(v, 13);
    const size_t typeAt = v.size();
    v.insert(v.end(), {'I', 'H', 'D', 'R'});
    PutBE(v, w);
    PutBE(v, h);
    v.insert(v.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    PutBE(v, Crc(v.data() + typeAt, v.size() - typeAt));
    // A token data chunk: a hostile file need not carry the pixels it claims.
    PutBE(v, 2);
    const size_t idatAt = v.size();
    // The length of 2 counts the two bytes after the type; no IEND follows, so the file ends here.
    v.insert(v.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C});
    PutBE(v, Crc(v.data() + idatAt, v.size() - idatAt));
    return v;
}

// Every pixel is 128 and one row is written repeatedly. jpeg_mem_dest allocates the buffer, which
// is copied into out and then released with free.
std::vector<uint8_t> GrayJpeg(int w, int h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(w, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

TempDir::TempDir() {
    // The process id plus a counter keep names distinct between concurrent test processes and
    // between folders in one process.
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("quovix_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Creates missing parent folders and overwrites any existing file.
void TempDir::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream out(dir_ / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace TestImages
