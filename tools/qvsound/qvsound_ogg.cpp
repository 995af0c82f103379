/*
 * Turns interleaved float samples into a complete Ogg Vorbis file held in memory, using
 * libvorbisenc and libogg. EncodeOggVorbis sets up a variable-bitrate encoder and writes its three
 * header packets onto their own pages. It then feeds the samples in blocks of kBlockFrames and
 * pulls the encoded packets through the bitrate manager into Ogg pages, which AppendPage copies
 * onto the output. All library state is cleared before the bytes are returned.
 */
#include "qvsound_ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

void AppendPage(const ogg_page& page, std::vector<uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Frames handed to the encoder per analysis call.
constexpr int kBlockFrames = 1024;

} // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, long rate,
                                     float quality) {
    std::vector<uint8_t> out;
    // Returning the empty vector here is the failure signal callers test for, as the main tool's
    // WriteFile does.
    if (channels < 1 || channels > 2 || rate <= 0) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the same samples always give the same file.
    ogg_stream_init(&stream, 0x51564F47);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing rather than paging out puts the headers on pages of their own, ahead of any audio
    // page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // For 16 seconds at 22050 Hz (352800 frames), this gives 344 blocks of 1024, then one of
        // 544, then 0.
        const size_t count = std::min<size_t>(kBlockFrames, frames - done);
        if (count == 0) {
            // Writing zero frames tells the encoder the input has ended, so it finishes the last
            // blocks and marks the final packet as end of stream.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] =
                        samples[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(page, out);
                    // The end-of-stream page only appears after the zero-frame write, so this is
                    // what normally stops the loop.
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // If the end-of-stream page has not come out as a full page, this flushes whatever is
        // buffered so the file is complete, and stops the loop either way.
        if (count == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                AppendPage(page, out);
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
