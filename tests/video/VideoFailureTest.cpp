/*
 * Checks how video playback and the Ogg decoder behave on input they cannot play: a missing file,
 * a stream cut short, sizes too large to play, bytes that are not Ogg at all, and an alpha file
 * whose size differs from the video's. The scene tests use the VideoSceneTest fixture to write
 * files, make a video object, run script and advance frames, and a LogCapture to count the log
 * lines written while it exists. Broken inputs are made by editing the bytes that QvEncodeTheora
 * and QvEncodeZAlpha produce. The last decoder test also checks that seeking lands on the right
 * frame and alpha.
 */
#include "video/VideoTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/fs/qV_InStream.h"
#include "engine/video/qV_VideoImpl_Ogg.h"

#include <algorithm>

namespace {

// Ogg's page checksum (CRC-32, polynomial 0x04c11db7, unreflected, start 0).
uint32_t OggCrc(const uint8_t* data, size_t size) {
    // Each byte is moved into the top eight bits, then shifted out one bit at a time, folding in
    // the polynomial whenever the bit leaving is set; the result is returned with no final
    // inversion.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The video with its Theora identification header claiming a picture of
// 65536 x 65536 pixels (the first page, checksum made good again).
std::vector<uint8_t> HugePictureVideo() {
    QvVideoOptions options;
    options.frames = 2;
    std::vector<uint8_t> bytes = QvEncodeTheora(options);
    // In an Ogg page header, byte 26 counts the segments and their lengths follow from byte 27, so
    // their sum is the length of the first page's body, which starts right after that table.
    const size_t segments = bytes[26];
    size_t bodySize = 0;
    for (size_t i = 0; i < segments; ++i)
        bodySize += bytes[27 + i];
    uint8_t* body = &bytes[27 + segments];
    // Frame sizes count 16-pixel macroblocks, so 0x1000 = 4096 of them is 65536 pixels, the same
    // as the 24-bit picture sizes 0x010000 below; the picture therefore still fits its frame.
    body[10] = 0x10, body[11] = 0x00;                  // frame width: 4096 macroblocks
    body[12] = 0x10, body[13] = 0x00;                  // frame height
    body[14] = 0x01, body[15] = 0x00, body[16] = 0x00; // picture width 65536
    body[17] = 0x01, body[18] = 0x00, body[19] = 0x00; // picture height
    // The Ogg checksum is computed with its own four bytes, 22 to 25, set to zero, over the
    // header, segment table and body; it is then stored least significant byte first.
    std::fill(&bytes[22], &bytes[26], uint8_t{0});
    const uint32_t crc = OggCrc(bytes.data(), 27 + segments + bodySize);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

// Even without a file the video object is made; it has no decoder, texture or size, and exactly
// one log line explains why.
TEST_F(VideoSceneTest, MissingOggLogsAndShowsNothing) {
    LogCapture log;
    qV_Video* video = MakeVideo("v", "assets/vid/none");
    ASSERT_TRUE(video);
    EXPECT_TRUE(log.Contains("Error: video v could not find \"assets/vid/none\" ogg file!"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(video->GetDecoder(), nullptr);
    EXPECT_EQ(video->GetTexture(), nullptr);
    EXPECT_EQ(video->GetDrawRect(), qV_Rect{});
    // Playing and advancing a second must not start anything: the frame and conversion counters
    // stay at zero.
    video->Play(nullptr);
    Frame(1.0f);
    EXPECT_EQ(video->GetCurrentFrame(), 0) << "Update does nothing without a decoder";
    EXPECT_EQ(video->FramesConverted(), 0);
}

TEST_F(VideoSceneTest, TruncatedOggEndsPlaybackWithTheEndTrigger) {
    QvVideoOptions options;
    options.frames = 40;
    options.fpsNumerator = 8;
    std::vector<uint8_t> bytes = QvEncodeTheora(options);
    QvVideoOptions headersOnly = options;
    headersOnly.frames = 0;
    // Encoding no frames gives the length of the headers alone, the point where picture data
    // starts in the full stream.
    const size_t headers = QvEncodeTheora(headersOnly).size();
    // At least 40 bytes of picture data are needed so that half of them still leaves whole and cut
    // pictures.
    ASSERT_GT(bytes.size(), headers + 40);
    // For example, headers of 3000 bytes in a 5000-byte stream keep 3000 + 2000 / 2 = 4000 bytes.
    bytes.resize(headers + (bytes.size() - headers) / 2); // cut in the middle of the pictures
    Write("assets/vid/cut.ogg", bytes);
    qV_Video* video = MakeVideo("v", "assets/vid/cut");
    ASSERT_TRUE(video && video->GetDecoder());
    Run("ends = 0; qv.obj.vid.Play('v', function() ends = ends + 1 end)");
    // Fifty steps of 0.125 s cover 6.25 s; the loop stops as soon as playback ends.
    for (int step = 0; step < 50 && video->IsPlaying(); ++step)
        Frame(0.125f);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(Number("ends"), 1);
    // A frame above 1 and below 40 shows that some pictures decoded before the cut ended playback
    // early.
    EXPECT_GT(video->GetCurrentFrame(), 1);
    EXPECT_LT(video->GetCurrentFrame(), 40);
}

// Two refusals are checked; the first sits in its own block so its LogCapture ends before the
// second starts counting.
TEST_F(VideoSceneTest, HostileSizesAreRefusedWithOneLogLine) {
    // A picture far beyond what plays.
    Write("assets/vid/huge.ogg", HugePictureVideo());
    {
        LogCapture log;
        qV_Video* video = MakeVideo("huge", "assets/vid/huge");
        ASSERT_TRUE(video);
        // The oversized picture is refused when the streams open: the object exists but has no
        // decoder.
        EXPECT_EQ(video->GetDecoder(), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("claims a 65536 x 65536 picture")) << log.Lines().front();
    }
    // A ".zalpha" record claiming more bytes than the file (or any picture of
    // this size) can hold.
    QvVideoOptions options;
    options.frames = 4;
    WriteVideo("assets/vid/clip", options);
    std::vector<uint8_t> zalpha = QvEncodeZAlpha(options);
    // Only the first four bytes of the ".zalpha" data are overwritten; the video itself stays
    // valid and opens with a decoder.
    zalpha[0] = zalpha[1] = zalpha[2] = 0xff, zalpha[3] = 0x7f;
    Write("assets/vid/clip.zalpha", zalpha);
    LogCapture log;
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    EXPECT_EQ(video->GetTexture(), nullptr) << "the first frame has no alpha";
    Run("ends = 0; qv.obj.vid.Play('v', 'ends = ends + 1')");
    // Half a second of playback meets the bad record, ends the video and fires the script trigger
    // once.
    Frame(0.5f);
    EXPECT_EQ(Number("ends"), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("has a record larger than its picture can need"));
}

TEST(VideoDecoder, GarbageAndEmptyStreamsAreRefused) {
    // An empty stream, 5000 bytes that are not an Ogg page, and an Ogg capture pattern followed by
    // too few header bytes to make a page.
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        std::vector<uint8_t>(5000, 0x4f),
        {'O', 'g', 'g', 'S', 0, 2, 0, 0},
    };
    for (const auto& bytes : inputs) {
        LogCapture log;
        qV_VideoImpl_Ogg decoder("v");
        EXPECT_FALSE(
            decoder.OpenStreams(std::make_shared<qV_InMemoryStream>(bytes), "x.ogg", nullptr, nullptr, ""));
        // Each refusal logs exactly one line, and afterwards decoding fails and the width stays 0.
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_FALSE(decoder.DecodeFrame());
        EXPECT_EQ(decoder.GetWidth(), 0);
    }
}

TEST(VideoDecoder, SeekRewindsAndSkipsToTheFrame) {
    QvVideoOptions options;
    options.frames = 12;
    options.width = 16;
    options.height = 16;
    options.pixelFormat = 444;
    qV_VideoImpl_Ogg decoder("v");
    ASSERT_TRUE(decoder.OpenStreams(std::make_shared<qV_InMemoryStream>(QvEncodeTheora(options)), "x.ogg",
                                    std::make_shared<qV_InMemoryStream>(QvEncodeZAlpha(options)), nullptr,
                                    "x.zalpha"));
    EXPECT_EQ(decoder.GetWidth(), 16);
    EXPECT_FLOAT_EQ(decoder.GetFPS(), 25.0f);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    // The seeks go forward, back, further forward and to the start, so rewinding and skipping are
    // both covered; the consumed count must equal the target before decoding.
    for (int frame : {7, 3, 11, 0}) {
        decoder.Seek(frame);
        EXPECT_EQ(decoder.FramesConsumed(), frame);
        ASSERT_TRUE(decoder.DecodeFrame()) << frame;
        decoder.GetFrameRGBA(pixels.data());
        const Bgra shown{pixels[0], pixels[1], pixels[2], pixels[3]};
        EXPECT_TRUE(Near(shown, ExpectedFrameColour(frame), 4)) << frame;
        // Offset (16 * 8 + 12) * 4 + 3 is the alpha byte of row 8, column 12 in the 16-pixel-wide
        // RGBA buffer.
        EXPECT_EQ(pixels[(16 * 8 + 12) * 4 + 3], QvVideoFrameAlpha(frame, 12, 16)) << frame;
    }
    // The frames are numbered 0 to 11, so frame 12 lies past the end and decoding it must fail and
    // mark the stream ended.
    decoder.Seek(12);
    EXPECT_FALSE(decoder.DecodeFrame()) << "past the last frame";
    EXPECT_TRUE(decoder.Ended());
}

} // namespace

namespace {

// The alpha file is encoded 48 pixels wide against a 32 x 32 video; the mismatch is logged once,
// the decoder reports no alpha and a texture pixel stays fully opaque.
TEST_F(VideoSceneTest, OggAlphaOfAnotherSizeIsLoggedAndTheVideoPlaysOpaque) {
    QvVideoOptions options;
    options.frames = 3;
    WriteVideo("assets/vid/clip", options);
    QvVideoOptions other = options;
    other.width = 48;
    Write("assets/vid/clip.oggalpha", QvEncodeOggAlpha(other));
    LogCapture log;
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    EXPECT_FALSE(video->GetDecoder()->HasAlpha());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("is 48 x 32, the video 32 x 32; it plays without transparency"));
    EXPECT_EQ(TexturePixel(*video, 28, 16).a, 255);
}

} // namespace
