/*
 * Tests reading and showing subtitles. qV_ParseSubtitles turns blocks of a time line and a text
 * line into entries with start and end seconds and a text id, and can charge those entries to a
 * qV_ContentShare under the content budget. qV_SubtitleTrack sends show and hide messages as play
 * time crosses each entry's start and end, and SubtitleRecorder collects them from the mediator.
 * The video tests write a clip.srt beside the clip, so the subtitles are found by the clip's path,
 * and they drive time with Frame steps.
 */
#include "media/video/VideoTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/core/qV_ContentBudget.h"
#include "engine/media/qV_Subtitles.h"

#include <string>

namespace {

TEST(SubtitleParse, ReadsTimesAndIdsIgnoringCarriageReturns) {
    // The first block ends its lines with CR LF and the second with bare LF, and both must give
    // the same fields. Milliseconds follow the comma, so 01:02:03,004 is 3600 + 120 + 3 + 0.004 =
    // 3723.004 s.
    const auto entries = qV_ParseSubtitles("1\r\n00:00:01,250 --> 00:00:02,500\r\nSUB_A\r\n\r\n"
                                           "2\n01:02:03,004 --> 01:02:04,000\nSUB_B\n\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FLOAT_EQ(entries[0].start, 1.25f);
    EXPECT_FLOAT_EQ(entries[0].end, 2.5f);
    EXPECT_EQ(entries[0].textId, "SUB_A");
    EXPECT_FLOAT_EQ(entries[1].start, 3723.004f);
    EXPECT_FLOAT_EQ(entries[1].end, 3724.0f);
    EXPECT_EQ(entries[1].textId, "SUB_B");
}

TEST(SubtitleParse, DamagedTimeLinesAndStrayLinesAreSkipped) {
    // Each case must give exactly count entries. A time without milliseconds, a letter in a time,
    // a two-character arrow, or a time line with nothing after it drops the block. Stray lines
    // outside a block are passed over and do not spoil the valid block between them.
    const struct {
        const char* text;
        size_t count;
    } cases[] = {
        {"", 0},
        {"1\n00:00:01 --> 00:00:02\nSHORT\n\n", 0},
        {"1\n0a:00:01,000 --> 00:00:02,000\nLETTER\n\n", 0},
        {"1\n00:00:01,000 -> 00:00:02,000\nARROW\n\n", 0},
        {"1\n00:00:01,000 --> 00:00:02,000", 0}, // no text line
        {"noise\n\n1\n00:00:01,000 --> 00:00:02,000\nOK\n\nmore noise\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qV_ParseSubtitles(c.text).size(), c.count) << c.text;
}

// Lines are read one at a time: a file of nothing but line feeds makes no
// list of lines, and entries are charged to the content budget as they are
// made, so a file of millions of entries is refused with one line.
TEST(SubtitleParse, EntriesAreChargedAndLineFeedsCostNothing) {
    // 8 MiB of line feeds makes no entry, so the share must be charged nothing.
    const std::string feeds(size_t{8} << 20, '\n');
    qV_ContentShare share;
    EXPECT_TRUE(qV_ParseSubtitles(feeds, &share, "feeds.srt").empty());
    EXPECT_EQ(share.Bytes(), 0u);
    // Runs of empty lines (carriage returns in them too) are passed whole.
    const auto afterRun = qV_ParseSubtitles("\n\r\n\r\r\n00:00:01,000 --> 00:00:02,000\r\n\r\nX\n");
    // The empty lines before the time line are skipped, bare CR among them. The CR LF line right
    // after the time line becomes the entry's empty text id, which leaves X as a stray line.
    ASSERT_EQ(afterRun.size(), 1u);
    EXPECT_EQ(afterRun[0].textId, "") << "the line after the time line is its text, empty or not";
    // A time line that is the last line has no text line after it, so no entry is made.
    EXPECT_TRUE(qV_ParseSubtitles("\n\n\r\n00:00:01,000 --> 00:00:02,000").empty());

    // Blocks here have no index line and no empty line between them: the line after each text line
    // is the next block's time line.
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "00:00:01,000 --> 00:00:02,000\nSUB_" + std::to_string(i) + "\r\n";
    const auto entries = qV_ParseSubtitles(many, &share, "many.srt");
    ASSERT_EQ(entries.size(), 20000u);
    EXPECT_EQ(entries.back().textId, "SUB_19999");
    // The share holds at least the bytes of the entries themselves.
    EXPECT_GE(share.Bytes(), 20000 * sizeof(qV_SubtitleEntry));
    EXPECT_EQ(qV_ParseSubtitles(many).size(), entries.size()) << "the same without a share";
    // The charge goes back to the budget before Used() is read for the new limit.
    share.Release();

    // This leaves 100 KiB free, which the message prints as 0 MB, so MB figures are rounded down.
    // The 20000 entries need more than 100 KiB.
    qV_ContentBudget::SetLimit(qV_ContentBudget::Used() + (size_t{100} << 10));
    LogCapture log;
    EXPECT_TRUE(qV_ParseSubtitles(many, &share, "many.srt").empty());
    EXPECT_EQ(share.Bytes(), 0u) << "a refused parse holds nothing";
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Error: many.srt needs 1 MB, more than the 0 MB left"));
    // Restores the default limit so later tests are not refused.
    qV_ContentBudget::SetLimit(qV_ContentBudget::kDefaultLimit);
}

// The parameter is the text written as the clip's .srt file.
class VideoSubtitles : public VideoSceneTest, public ::testing::WithParamInterface<const char*> {};

// Entries at 0.25-0.5 s and 1.0-1.25 s.
constexpr const char* kWellFormed = "1\n00:00:00,250 --> 00:00:00,500\nSUB_ONE\n\n"
                                    "2\n00:00:01,000 --> 00:00:01,250\nSUB_TWO\n\n";
// The same with the first block's empty line missing: it still gives both
// entries rather than merging the blocks.
constexpr const char* kMissingEmptyLine = "1\n00:00:00,250 --> 00:00:00,500\nSUB_ONE\n"
                                          "2\n00:00:01,000 --> 00:00:01,250\nSUB_TWO\n";

TEST_P(VideoSubtitles, EachIdIsShownBetweenItsStartAndEndTimes) {
    QvVideoOptions options;
    // 16 frames at 8 fps last 2 s, and 14 steps of 0.125 s reach 1.75 s, past both ends. Each edge
    // falls on a step: 0.25 s is step 2 and 1.25 s is step 10. Setting now before each Frame
    // stamps every message with the step time at which it was sent.
    options.frames = 16;
    options.fpsNumerator = 8;
    WriteVideo("assets/vid/clip", options);
    Write("assets/vid/clip.srt", std::string(GetParam()));
    SubtitleRecorder recorder(mediator);
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetSubtitles());
    Run("qv.obj.vid.Play('v')");
    for (int step = 1; step <= 14; ++step) {
        recorder.now = step * 0.125f;
        Frame(0.125f);
    }
    ASSERT_EQ(recorder.messages.size(), 4u);
    const SubtitleRecorder::Message expected[] = {
        {1, "SUB_ONE", 0.25f}, {0, "SUB_ONE", 0.5f}, {1, "SUB_TWO", 1.0f}, {0, "SUB_TWO", 1.25f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.messages[i].show, expected[i].show) << i;
        EXPECT_EQ(recorder.messages[i].textId, expected[i].textId) << i;
        EXPECT_FLOAT_EQ(recorder.messages[i].time, expected[i].time) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, VideoSubtitles, ::testing::Values(kWellFormed, kMissingEmptyLine));

TEST_F(VideoSceneTest, SubtitleShownAtALongStepIsHiddenInTheSameUpdate) {
    // The track is used on its own here, without a video.
    qV_SubtitleTrack track;
    track.SetEntries(qV_ParseSubtitles(kWellFormed));
    SubtitleRecorder recorder(mediator);
    track.Update(0.75f); // past the first entry, before the second
    ASSERT_EQ(recorder.messages.size(), 0u) << "nothing is due at 0.75 s";
    track.Update(5.0f); // past both: the last one flashes on and off
    // Both edges of SUB_TWO lie before 5.0 s, so its show and hide are sent in this one Update, in
    // that order.
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].show, 1);
    EXPECT_EQ(recorder.messages[0].textId, "SUB_TWO");
    EXPECT_EQ(recorder.messages[1].show, 0);
    track.Update(6.0f);
    EXPECT_EQ(recorder.messages.size(), 2u) << "nothing after the last entry";
}

TEST_F(VideoSceneTest, StopAndUnloadHideAShownSubtitle) {
    QvVideoOptions options;
    options.frames = 16;
    options.fpsNumerator = 8;
    WriteVideo("assets/vid/clip", options);
    Write("assets/vid/clip.srt", std::string(kWellFormed));
    SubtitleRecorder recorder(mediator);
    ASSERT_TRUE(MakeVideo("v", "assets/vid/clip"));
    Run("qv.obj.vid.Play('v')");
    // 0.375 s lies inside SUB_ONE's 0.25 to 0.5 s, so one show message is sent.
    Frame(0.375f);
    ASSERT_EQ(recorder.messages.size(), 1u);
    Run("qv.obj.vid.Stop('v')");
    // Stop must send the hide at once, without waiting for a frame.
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[1].show, 0);
    EXPECT_EQ(recorder.messages[1].textId, "SUB_ONE");

    Run("qv.obj.vid.Play('v')");
    Frame(0.375f);
    ASSERT_EQ(recorder.messages.size(), 3u) << "a new pass shows the subtitles again";
    // Detaching unloads the video, and that hides the subtitle it was showing.
    Run("qv.obj.Detach('v')");
    ASSERT_EQ(recorder.messages.size(), 4u);
    EXPECT_EQ(recorder.messages[3].show, 0);
}

// A clip with no .srt beside it leaves GetSubtitles null and writes nothing to the log.
TEST_F(VideoSceneTest, MissingSubtitleFileIsNoError) {
    QvVideoOptions options;
    options.frames = 2;
    WriteVideo("assets/vid/clip", options);
    LogCapture log;
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    EXPECT_EQ(video->GetSubtitles(), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

} // namespace
