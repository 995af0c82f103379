#include "qvvideo_theora.h"

#include <algorithm>
#include <cstddef>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdio>
#include <fstream>

namespace {

// Pictures of one frame, plane by plane, at the chroma size of the format.
struct Planes {
    int width, height, chromaWidth, chromaHeight;
    std::vector<uint8_t> y, cb, cr;
};

Planes MakePlanes(const QvVideoOptions& options, int frameWidth, int frameHeight) {
    Planes p{};
    p.width = frameWidth;
    p.height = frameHeight;
    p.chromaWidth = options.pixelFormat == 444 ? frameWidth : frameWidth / 2;
    p.chromaHeight = options.pixelFormat == 420 ? frameHeight / 2 : frameHeight;
    p.y.resize(static_cast<size_t>(p.width) * p.height);
    p.cb.resize(static_cast<size_t>(p.chromaWidth) * p.chromaHeight);
    p.cr.resize(p.cb.size());
    return p;
}

th_pixel_fmt PixelFormat(int format) {
    if (format == 444) return TH_PF_444;
    if (format == 422) return TH_PF_422;
    return TH_PF_420;
}

void AppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) > 0 : ogg_stream_pageout(&stream, &page) > 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Fills planes with frame i's picture: the colour video, or the alpha as grey.
using Painter = void (*)(int frame, const QvVideoOptions& options, Planes& planes);

void PaintColour(int frame, const QvVideoOptions&, Planes& p) {
    const QvVideoColour c = QvVideoFrameColour(frame);
    std::fill(p.y.begin(), p.y.end(), c.y);
    std::fill(p.cb.begin(), p.cb.end(), c.cb);
    std::fill(p.cr.begin(), p.cr.end(), c.cr);
}

// Luma whose limited-range red (Cr = 128) is the alpha: 16..235 spans 0..255.
uint8_t LumaForAlpha(uint8_t alpha) {
    return static_cast<uint8_t>(16 + (alpha * 219 + 127) / 255);
}

void PaintAlpha(int frame, const QvVideoOptions& options, Planes& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.y[static_cast<size_t>(y) * p.width + x] = LumaForAlpha(
                QvVideoFrameAlpha(frame, x < options.width ? x : options.width - 1, options.width));
    std::fill(p.cb.begin(), p.cb.end(), 128);
    std::fill(p.cr.begin(), p.cr.end(), 128);
}

std::vector<uint8_t> Encode(const QvVideoOptions& options, Painter paint, int serial) {
    std::vector<uint8_t> out;
    if (options.width <= 0 || options.height <= 0 || options.frames < 0 || options.fpsNumerator <= 0 ||
        options.fpsDenominator <= 0)
        return out;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>((options.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((options.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(options.width);
    info.pic_height = static_cast<ogg_uint32_t>(options.height);
    info.pic_x = info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(options.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(options.fpsDenominator);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = PixelFormat(options.pixelFormat);
    info.target_bitrate = 0;
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) return out;

    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool ok = true;
    // The identification header travels alone on the first page.
    bool first = true;
    int result = 0;
    while ((result = th_encode_flushheader(encoder, &comment, &packet)) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) AppendPages(stream, out, true);
        first = false;
    }
    if (result < 0) ok = false;
    AppendPages(stream, out, true);

    Planes planes = MakePlanes(options, static_cast<int>((options.width + 15) & ~15),
                               static_cast<int>((options.height + 15) & ~15));
    for (int frame = 0; ok && frame < options.frames; ++frame) {
        paint(frame, options, planes);
        th_ycbcr_buffer buffer;
        buffer[0] = {planes.width, planes.height, planes.width, planes.y.data()};
        buffer[1] = {planes.chromaWidth, planes.chromaHeight, planes.chromaWidth, planes.cb.data()};
        buffer[2] = {planes.chromaWidth, planes.chromaHeight, planes.chromaWidth, planes.cr.data()};
        if (th_encode_ycbcr_in(encoder, buffer) != 0) {
            ok = false;
            break;
        }
        const int last = frame + 1 == options.frames ? 1 : 0;
        while ((result = th_encode_packetout(encoder, last, &packet)) > 0)
            ogg_stream_packetin(&stream, &packet);
        if (result < 0) ok = false;
        // One page per frame: a file cut short keeps every frame before the cut.
        AppendPages(stream, out, true);
    }
    AppendPages(stream, out, true);
    th_comment_clear(&comment);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    if (!ok) out.clear();
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

QvVideoColour QvVideoFrameColour(int frame) {
    const int i = frame < 0 ? -frame : frame;
    return {static_cast<uint8_t>(30 + (i * 13) % 200), static_cast<uint8_t>(128 + (i * 29) % 101 - 50),
            static_cast<uint8_t>(128 + (i * 17) % 81 - 40)};
}

uint8_t QvVideoFrameAlpha(int frame, int x, int width) {
    if (x < width / 2) return 255;
    return frame % 2 == 0 ? 0 : static_cast<uint8_t>(64 + 16 * (frame % 8));
}

std::vector<uint8_t> QvEncodeTheora(const QvVideoOptions& options) {
    return Encode(options, &PaintColour, 0x51560001);
}

std::vector<uint8_t> QvEncodeOggAlpha(const QvVideoOptions& options) {
    return Encode(options, &PaintAlpha, 0x51560002);
}

bool QvWriteVideo(const QvVideoOptions& options, const std::string& base, bool zalpha, bool oggalpha) {
    if (!WriteFile(base + ".ogg", QvEncodeTheora(options))) return false;
    if (zalpha && !WriteFile(base + ".zalpha", QvEncodeZAlpha(options))) return false;
    if (oggalpha && !WriteFile(base + ".oggalpha", QvEncodeOggAlpha(options))) return false;
    return true;
}
