/*
 * Reads an Ogg file through an engine input stream, picks the first logical stream whose beginning
 * page Theora accepts, and decodes it one packet per frame. Open seeks to byte 0 and runs
 * ReadHeaders, which builds a fresh State holding the libogg sync and stream objects and the
 * libtheora header, setup and decoder objects; State's destructor frees whichever of those were
 * made. NextFrame then pulls packets of that one serial through State::NextPacket, which refills
 * pages from the input as needed. Rewind reads the headers again from byte 0, so each rewind makes
 * a new State and a new decoder.
 */
#include "engine/media/video/qV_TheoraStream.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/fs/qV_InStream.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

namespace {
// Bytes asked of the input per refill of the sync buffer; a shorter read is still fed in, and only
// a read of 0 ends the file.
constexpr size_t kReadChunk = 4096;

// What a Theora decoder holds for a frame size: its reference frames with
// their borders, and per 8x8 block its token and coefficient lists
// (measured with libtheora 1.1: about 9 bytes a pixel at 4:2:0).
size_t DecoderBytes(const th_info& info) {
    // Planes per pixel are 3 for 4:4:4, 2 for 4:2:2 and 1.5 otherwise, and each side gets 64 for
    // borders: 640 x 480 at 4:2:0 gives 704 x 544 = 382976 pixels times (4 x 1.5 + 3) = 9, so
    // 3446784 bytes.
    const double planes = info.pixel_fmt == TH_PF_444 ? 3.0 : info.pixel_fmt == TH_PF_422 ? 2.0 : 1.5;
    const double pixels =
        (static_cast<double>(info.frame_width) + 64) * (static_cast<double>(info.frame_height) + 64);
    return static_cast<size_t>(pixels * (4 * planes + 3));
}
} // namespace

struct qV_TheoraStream::State {
    State() {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~State() {
        // decoder and setup stay null until ReadHeaders makes them, and the stream is cleared only
        // when streamReady is set, so a State dropped partway through ReadHeaders frees only what
        // it got.
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        if (streamReady) ogg_stream_clear(&stream);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The next page of the file; false at its end.
    bool NextPage(qV_InStreamInterface& in, ogg_page& page) {
        for (;;) {
            const int result = ogg_sync_pageout(&sync, &page);
            if (result == 1) return true;
            // A negative result means libogg skipped bytes to find the next page; the loop asks
            // again without reading.
            if (result < 0) continue; // skipped bytes that were no page
            char* buffer = ogg_sync_buffer(&sync, kReadChunk);
            if (!buffer) return false;
            const size_t got = in.Read(kReadChunk, buffer);
            // A read of 0, or a null buffer from ogg_sync_buffer, is taken as the end of the file.
            if (got == 0) return false;
            ogg_sync_wrote(&sync, static_cast<long>(got));
        }
    }
    // The next packet of our stream; pages of other streams are passed over.
    bool NextPacket(qV_InStreamInterface& in, ogg_packet& packet, bool peek) {
        for (;;) {
            const int result =
                peek ? ogg_stream_packetpeek(&stream, &packet) : ogg_stream_packetout(&stream, &packet);
            if (result == 1) return true;
            if (result < 0) {
                // A gap in the stream: drop it and go on with what follows.
                if (peek) ogg_stream_packetout(&stream, &packet);
                continue;
            }
            ogg_page page;
            if (!NextPage(in, page)) return false;
            // Pages of any other serial are read and dropped; they use input but never reach the
            // Theora stream state.
            if (ogg_page_serialno(&page) == serial) ogg_stream_pagein(&stream, &page);
        }
    }

    ogg_sync_state sync;
    ogg_stream_state stream;
    bool streamReady = false;
    // The serial of the chosen stream; NextPacket feeds only pages carrying it.
    int serial = 0;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    // Grown by the estimate from DecoderBytes before the decoder is allocated.
    qV_ContentShare share; // the decoder's buffers
};

qV_TheoraStream::qV_TheoraStream() = default;
qV_TheoraStream::~qV_TheoraStream() = default;

bool qV_TheoraStream::IsOpen() const {
    // Counts as open only once the decoder exists, so NextFrame refuses after a failed ReadHeaders
    // or after Close.
    return state_ && state_->decoder;
}

bool qV_TheoraStream::Open(std::shared_ptr<qV_InStreamInterface> stream, const std::string& file) {
    Close();
    stream_ = std::move(stream);
    file_ = file;
    // ReadHeaders always parses from the first byte, so a failed seek to 0 fails the open.
    if (!stream_ || !stream_->Seek(0)) {
        Log("Error: video file \"%s\" could not be read.", file_.c_str());
        return false;
    }
    if (ReadHeaders()) return true;
    // Close drops a half-built State so IsOpen reports false.
    Close();
    return false;
}

bool qV_TheoraStream::ReadHeaders() {
    // A new State on each call, which lets Rewind replace the old sync buffer and decoder.
    state_ = std::make_unique<State>();
    State& s = *state_;
    qV_InStreamInterface& in = *stream_;
    ogg_page page;
    bool havePage = false;
    // The streams begin with pages marked "beginning of stream"; the first
    // one whose packet Theora accepts is ours.
    int headers = 0;
    // Stops at the first page without the beginning-of-stream flag, or at the end; that page stays
    // in page for the code below.
    while ((havePage = s.NextPage(in, page)) && ogg_page_bos(&page)) {
        // Once a Theora stream is found, the beginning pages of other streams are passed over.
        if (s.streamReady) continue;
        ogg_stream_state candidate;
        ogg_stream_init(&candidate, ogg_page_serialno(&page));
        ogg_stream_pagein(&candidate, &page);
        ogg_packet packet;
        // th_decode_headerin returns a positive value only for a Theora header packet; otherwise
        // the candidate is not Theora and its state is cleared.
        if (ogg_stream_packetout(&candidate, &packet) == 1 &&
            th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
            // The struct is copied over and candidate is not cleared afterwards, because stream
            // now holds its buffers.
            s.stream = candidate;
            s.streamReady = true;
            s.serial = ogg_page_serialno(&page);
            // The identification header counts as the first of Theora's three headers.
            headers = 1;
        } else {
            ogg_stream_clear(&candidate);
        }
    }
    if (!s.streamReady) {
        Log("Error: video file \"%s\" holds no Theora stream.", file_.c_str());
        return false;
    }
    // The first page after the beginning pages may already carry our comment or setup packets;
    // without feeding it here they would be lost.
    if (havePage && ogg_page_serialno(&page) == s.serial) ogg_stream_pagein(&s.stream, &page);
    // The comment and setup headers; the first picture packet stays queued.
    ogg_packet packet;
    while (headers < 3) {
        // Packets are peeked and taken out only once headerin accepts them as headers, so the
        // first picture packet, for which headerin returns 0, stays queued for NextFrame.
        if (!s.NextPacket(in, packet, true)) {
            Log("Error: video file \"%s\" ends within its headers.", file_.c_str());
            return false;
        }
        const int result = th_decode_headerin(&s.info, &s.comment, &s.setup, &packet);
        if (result < 0) {
            Log("Error: video file \"%s\" has a damaged Theora header.", file_.c_str());
            return false;
        }
        if (result == 0) break;
        ogg_stream_packetout(&s.stream, &packet);
        ++headers;
    }
    const th_info& info = s.info;
    // frame_width and frame_height are the coded size, pic_width and pic_height the shown region.
    // Oversized pictures and zero rates are refused before any memory is booked, and a zero
    // denominator would otherwise divide by zero below.
    if (info.frame_width > static_cast<unsigned>(kMaxSide) ||
        info.frame_height > static_cast<unsigned>(kMaxSide) || info.pic_width == 0 || info.pic_height == 0 ||
        info.fps_numerator == 0 || info.fps_denominator == 0) {
        Log("Error: video file \"%s\" claims a %u x %u picture at %u/%u frames per second; at most %d x %d "
            "plays.",
            file_.c_str(), info.pic_width, info.pic_height, info.fps_numerator, info.fps_denominator,
            kMaxSide, kMaxSide);
        return false;
    }
    // The decoder's estimated size is booked in share before th_decode_alloc; if Grow refuses, the
    // open fails.
    if (!s.share.Grow(DecoderBytes(info), "the decoder of video \"" + file_ + "\"")) return false;
    s.decoder = th_decode_alloc(&s.info, s.setup);
    if (!s.decoder) {
        Log("Error: video file \"%s\" could not start its Theora decoder.", file_.c_str());
        return false;
    }
    width_ = static_cast<int>(info.pic_width);
    height_ = static_cast<int>(info.pic_height);
    // A rational rate becomes a float: 30000/1001 gives about 29.97.
    fps_ = static_cast<float>(static_cast<double>(info.fps_numerator) / info.fps_denominator);
    picture_ = {};
    // Any pixel format other than 4:4:4 or 4:2:2 is treated as 4:2:0.
    picture_.layout = info.pixel_fmt == TH_PF_444   ? qV_ChromaLayout::k444
                      : info.pixel_fmt == TH_PF_422 ? qV_ChromaLayout::k422
                                                    : qV_ChromaLayout::k420;
    // pic_x and pic_y place the shown region inside the coded planes; qV_ConvertPicture adds them
    // to every pixel position.
    picture_.x = static_cast<int>(info.pic_x);
    picture_.y = static_cast<int>(info.pic_y);
    picture_.width = width_;
    picture_.height = height_;
    return true;
}

void qV_TheoraStream::Close() {
    state_.reset();
    // The plane pointers pointed into the freed decoder's buffers, so they are cleared; the layout
    // and region stay.
    picture_.planes[0] = picture_.planes[1] = picture_.planes[2] = {};
}

bool qV_TheoraStream::Rewind() {
    if (!stream_) return false;
    // The old State goes first, so the headers are read again into an empty sync buffer.
    state_.reset();
    if (stream_->Seek(0) && ReadHeaders()) return true;
    Close();
    return false;
}

bool qV_TheoraStream::NextFrame(bool picture) {
    if (!IsOpen()) return false;
    State& s = *state_;
    ogg_packet packet;
    if (!s.NextPacket(*stream_, packet, false)) return false;
    // TH_DUPFRAME, a packet repeating the previous frame, still counts as one frame.
    const int result = th_decode_packetin(s.decoder, &packet, nullptr);
    if (result != 0 && result != TH_DUPFRAME) return false;
    // Without picture the packet is still decoded, because later frames predict from it; only the
    // plane copy-out is skipped.
    if (!picture) return true;
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(s.decoder, buffer) != 0) return false;
    // The planes point into the decoder's buffers, which libtheora keeps valid until the next
    // packet is decoded.
    for (int i = 0; i < 3; ++i)
        picture_.planes[i] = {buffer[i].width, buffer[i].height, buffer[i].stride, buffer[i].data};
    return true;
}
