/*
 * Encodes Ogg Theora streams with libtheora and libogg and writes them to files. Encode is the one
 * path: it sets up an encoder for frames padded to multiples of 16, pages out the headers, then
 * has a painter fill the Y'CbCr planes of each frame in order and pages each frame out; any
 * failure empties its result. PaintColour and PaintAlpha drive the flat-colour test video and its
 * grey companion, while QvWritePaintedVideo runs Encode twice over one RGBA painter, converting
 * colour to BT.601 planes and alpha to grey luma.
 */
#include "qvvideo_theora.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdio>
#include <fstream>

namespace {

// Pictures of one frame, plane by plane, at the chroma size of the format.
struct Planes {
    // width and height are the padded frame size, not the picture size.
    int width, height, chromaWidth, chromaHeight;
    std::vector<uint8_t> y, cb, cr;
};

Planes MakePlanes(const QvVideoOptions& options, int frameWidth, int frameHeight) {
    Planes p{};
    p.width = frameWidth;
    p.height = frameHeight;
    // 444 keeps full chroma, 422 halves the width, 420 halves both: a 48x48 frame in 420 gets
    // 24x24 chroma planes, and the sides, multiples of 16, halve exactly.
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
    // ogg_stream_flush emits partly filled pages too, while pageout only emits full ones; every
    // call here flushes, so pages end where the caller decides.
    while (flush ? ogg_stream_flush(&stream, &page) > 0 : ogg_stream_pageout(&stream, &page) > 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Fills planes with frame i's picture: the colour video, or the alpha as grey.
using Painter = std::function<void(int frame, const QvVideoOptions& options, Planes& planes)>;

void PaintColour(int frame, const QvVideoOptions&, Planes& p) {
    const QvVideoColour c = QvVideoFrameColour(frame);
    std::fill(p.y.begin(), p.y.end(), c.y);
    std::fill(p.cb.begin(), p.cb.end(), c.cb);
    std::fill(p.cr.begin(), p.cr.end(), c.cr);
}

// Luma whose limited-range red (Cr = 128) is the alpha: 16..235 spans 0..255.
uint8_t LumaForAlpha(uint8_t alpha) {
    // Example: alpha 0 gives 16, 128 gives 126 and 255 gives 235.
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

std::vector<uint8_t> Encode(const QvVideoOptions& options, const Painter& paint, int serial) {
    std::vector<uint8_t> out;
    if (options.width <= 0 || options.height <= 0 || options.frames < 0 || options.fpsNumerator <= 0 ||
        options.fpsDenominator <= 0)
        return out;
    th_info info;
    th_info_init(&info);
    // Theora frames are whole 16x16 blocks: width 33 gives a frame width of 48, and pic_width 33
    // marks the part shown, from the top left.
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
    // Top quality on Theora's 0 to 63 scale, with no bitrate target.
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
    // th_encode_flushheader returns a positive value while header packets remain, 0 when done and
    // a negative one on error.
    while ((result = th_encode_flushheader(encoder, &comment, &packet)) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) AppendPages(stream, out, true);
        first = false;
    }
    if (result < 0) ok = false;
    // Flushes the remaining header packets so the first frame starts on a fresh page.
    AppendPages(stream, out, true);

    // The planes are reused for every frame, so a painter has to set every byte each time.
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
        // The final frame is flagged so its packet ends the stream; with zero frames the output
        // holds the headers alone.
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
    // Any failure yields an empty result, which WriteFile then refuses.
    if (!ok) out.clear();
    return out;
}

// Limited-range BT.601, the inverse of the player's conversion.
uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Planes from a painted RGBA picture: full-resolution luma, chroma averaged
// over each block of the format; the padding repeats the picture's edge.
void PaintRgba(const std::vector<uint8_t>& rgba, const QvVideoOptions& options, Planes& p) {
    const auto at = [&](int x, int y) {
        x = std::min(x, options.width - 1);
        y = std::min(y, options.height - 1);
        return &rgba[(static_cast<size_t>(y) * options.width + x) * 4];
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = at(x, y);
            // Example: white (255, 255, 255) gives luma 235 and black gives 16.
            p.y[static_cast<size_t>(y) * p.width + x] =
                Clamp8(((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16);
        }
    // Samples averaged per chroma value: 2x2 for 420, 2x1 for 422, 1x1 for 444.
    const int bw = p.width / p.chromaWidth, bh = p.height / p.chromaHeight;
    for (int cy = 0; cy < p.chromaHeight; ++cy)
        for (int cx = 0; cx < p.chromaWidth; ++cx) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) {
                    const uint8_t* c = at(cx * bw + i, cy * bh + j);
                    r += c[0], g += c[1], b += c[2];
                }
            const int n = bw * bh;
            r /= n, g /= n, b /= n;
            const size_t k = static_cast<size_t>(cy) * p.chromaWidth + cx;
            // For grey the chroma terms cancel: with r = g = b, both Cb and Cr come out at 128.
            p.cb[k] = Clamp8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            p.cr[k] = Clamp8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // An empty buffer marks a failed encode, so nothing is written and false is returned.
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

QvVideoColour QvVideoFrameColour(int frame) {
    // Negative frames mirror positive ones. Example: frame 1 gives 43, 107, 105; since 13 and 200
    // share no factor, luma repeats only every 200 frames.
    const int i = frame < 0 ? -frame : frame;
    return {static_cast<uint8_t>(30 + (i * 13) % 200), static_cast<uint8_t>(128 + (i * 29) % 101 - 50),
            static_cast<uint8_t>(128 + (i * 17) % 81 - 40)};
}

uint8_t QvVideoFrameAlpha(int frame, int x, int width) {
    if (x < width / 2) return 255;
    // Odd frames cycle through 80, 112, 144 and 176 as frame % 8 runs 1, 3, 5, 7.
    return frame % 2 == 0 ? 0 : static_cast<uint8_t>(64 + 16 * (frame % 8));
}

std::vector<uint8_t> QvEncodeTheora(const QvVideoOptions& options) {
    // Each of the four streams here gets its own Ogg serial number.
    return Encode(options, &PaintColour, 0x51560001);
}

std::vector<uint8_t> QvEncodeOggAlpha(const QvVideoOptions& options) {
    return Encode(options, &PaintAlpha, 0x51560002);
}

bool QvWritePaintedVideo(const QvVideoOptions& options, const QvVideoPainter& painter,
                         const std::string& base) {
    std::vector<uint8_t> rgba(static_cast<size_t>(options.width) * options.height * 4);
    // -1 matches no frame, so the first request always paints; with a single frame the alpha pass
    // reuses the colour pass's picture.
    int painted = -1;
    // Colour and alpha encoders ask for the frames in order: each is
    // painted once per pass.
    const auto paint = [&](int frame) {
        if (frame != painted) painter(frame, rgba);
        painted = frame;
    };
    const std::vector<uint8_t> colour = Encode(
        options,
        [&](int frame, const QvVideoOptions& o, Planes& planes) {
            paint(frame);
            PaintRgba(rgba, o, planes);
        },
        0x51560003);
    // The colour file is written before the alpha is encoded, so a failed alpha pass leaves the
    // .ogg in place.
    if (!WriteFile(base + ".ogg", colour)) return false;
    // The alpha as a second Theora stream: a tenth of the size of ".zalpha"
    // for soft pictures, which lose nothing to the codec.
    const std::vector<uint8_t> alpha = Encode(
        options,
        [&](int frame, const QvVideoOptions& o, Planes& planes) {
            paint(frame);
            for (int y = 0; y < planes.height; ++y)
                for (int x = 0; x < planes.width; ++x) {
                    // Rows and columns past the picture repeat its last row and column, as
                    // PaintRgba does for colour.
                    const size_t i =
                        static_cast<size_t>(std::min(y, o.height - 1)) * o.width + std::min(x, o.width - 1);
                    planes.y[static_cast<size_t>(y) * planes.width + x] = LumaForAlpha(rgba[i * 4 + 3]);
                }
            std::fill(planes.cb.begin(), planes.cb.end(), 128);
            std::fill(planes.cr.begin(), planes.cr.end(), 128);
        },
        0x51560004);
    return WriteFile(base + ".oggalpha", alpha);
}

bool QvWriteVideo(const QvVideoOptions& options, const std::string& base, bool zalpha, bool oggalpha) {
    // Stops at the first failure; files written earlier stay on disk.
    if (!WriteFile(base + ".ogg", QvEncodeTheora(options))) return false;
    if (zalpha && !WriteFile(base + ".zalpha", QvEncodeZAlpha(options))) return false;
    if (oggalpha && !WriteFile(base + ".oggalpha", QvEncodeOggAlpha(options))) return false;
    return true;
}
