/*
 * Drives video objects through script calls and Frame steps, and checks which frame is converted
 * and shown. It covers play, pause, stop, looping with an end trigger, setting the frame, device
 * restore, attach and detach, and the alpha sources. While playing, GetCurrentFrame is the frame
 * the play time has reached and the shown frame is one behind it. The last tests pack the assets
 * into an archive and point the engine's file manager at it, and they check that zalpha is
 * preferred over oggalpha.
 */
#include "media/video/VideoTestSupport.h"

#include "engine/media/video/qV_VideoImpl_Ogg.h"
#include "tools/qvtool/qvtool_pack.h"

namespace {

class VideoPlayback : public VideoSceneTest {};

QvVideoOptions Clip(int frames, int fps) {
    QvVideoOptions options;
    options.frames = frames;
    options.fpsNumerator = fps;
    return options;
}

TEST_F(VideoPlayback, LateFrameSkipsTheFramesBehindWithoutConvertingThem) {
    WriteVideo("assets/vid/clip", Clip(30, 25));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    // Only frame 0 is converted at load. The 32 x 32 picture is drawn centred on the object, from
    // -16 to 16.
    EXPECT_EQ(video->FramesConverted(), 1) << "frame 0 is shown once the graphics are loaded";
    EXPECT_EQ(ShownFrame(*video), 0);
    EXPECT_EQ(video->GetDrawRect(), (qV_Rect{-16, -16, 32, 32}));

    Run("qv.obj.vid.Play('v')");
    // 0.5 s at 25 fps is 12.5, which gives target 12. The frames passed over are not converted, so
    // the count rises by only one.
    Frame(0.5f); // target frame 12 at 25 frames per second
    EXPECT_EQ(video->GetCurrentFrame(), 12);
    EXPECT_EQ(video->FramesConverted(), 2) << "only the newest frame is converted";
    EXPECT_EQ(ShownFrame(*video), 11) << "the twelfth frame is shown";
    EXPECT_EQ(Number("qv.obj.Get('v').frame"), 12);
    EXPECT_TRUE(Truth("qv.obj.Get('v').playing"));
}

TEST_F(VideoPlayback, PauseHoldsTheFrameAndStopShowsFrameZero) {
    WriteVideo("assets/vid/clip", Clip(20, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video);
    Run("qv.obj.vid.Play('v')");
    // 0.5 s at 8 fps reaches frame 4, so frame 3 is shown.
    Frame(0.5f);
    EXPECT_EQ(ShownFrame(*video), 3);
    Run("qv.obj.vid.Pause('v', 1)");
    EXPECT_FALSE(video->IsPlaying());
    Frame(1.0f);
    EXPECT_EQ(ShownFrame(*video), 3) << "paused";
    Run("qv.obj.vid.Pause('v', 0)");
    // One 0.125 s step at 8 fps moves exactly one frame.
    Frame(0.125f);
    EXPECT_EQ(ShownFrame(*video), 4) << "resumed where it paused";
    Run("qv.obj.vid.Stop('v')");
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetCurrentFrame(), 0);
    EXPECT_EQ(ShownFrame(*video), 0);
}

TEST_F(VideoPlayback, LoopedVideoCallsTheEndTriggerAtEveryEndAndStartsOver) {
    WriteVideo("assets/vid/clip", Clip(5, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip", ", looped = true");
    ASSERT_TRUE(video);
    Run("ends = 0; qv.obj.vid.Play('v', function(p) ends = ends + 1; sender = p.sender end)");
    int restarts = 0;
    // 5 frames at 8 fps last 0.625 s, and each step is one frame. So 14 steps (1.75 s) cross the
    // end at 0.625 s and 1.25 s.
    for (int step = 0; step < 14; ++step) {
        const float before = Number("ends");
        Frame(0.125f);
        if (Number("ends") > before) {
            ++restarts;
            EXPECT_TRUE(video->IsPlaying()) << "a looped video plays on";
            EXPECT_EQ(video->GetCurrentFrame(), 0);
            EXPECT_EQ(ShownFrame(*video), 0) << "it starts over at frame 0";
        }
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(Number("ends"), 2);
    // The trigger's argument carries the video's name as sender.
    EXPECT_EQ(hub->Evaluate("return sender")->GetString(), "v");
}

TEST_F(VideoPlayback, UnloopedVideoEndsOnceOnItsLastFrame) {
    WriteVideo("assets/vid/clip", Clip(5, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video);
    // Here the trigger is given as a script string rather than a function.
    Run("ends = 0; qv.obj.vid.Play('v', 'ends = ends + 1')");
    for (int step = 0; step < 10; ++step)
        Frame(0.125f);
    EXPECT_EQ(Number("ends"), 1);
    EXPECT_FALSE(video->IsPlaying());
    // After its last frame the video stops and keeps frame 4 shown rather than going back to 0.
    EXPECT_EQ(ShownFrame(*video), 4);
}

TEST_F(VideoPlayback, EndTriggerMayDeleteTheVideo) {
    WriteVideo("assets/vid/clip", Clip(3, 8));
    ASSERT_TRUE(MakeVideo("v", "assets/vid/clip", ", looped = true"));
    // The looped video's trigger deletes it from within its own update, and the later Frame steps
    // run with it gone.
    Run("qv.obj.vid.Play('v', function() qv.obj.Delete('v') end)");
    for (int step = 0; step < 6; ++step)
        Frame(0.25f);
    EXPECT_EQ(FindObject("v"), nullptr);
}

TEST_F(VideoPlayback, FrameSetToTheCurrentFrameDoesNothingAnotherStopsAndShowsIt) {
    WriteVideo("assets/vid/clip", Clip(20, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video);
    Run("qv.obj.vid.Play('v')");
    Frame(0.625f); // frame 5
    ASSERT_EQ(video->GetCurrentFrame(), 5);
    const int converted = video->FramesConverted();
    // Setting the frame it already has keeps it playing, converts nothing, and frame 4 stays
    // shown.
    Run("qv.obj.Set('v', {frame = 5})");
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_EQ(video->FramesConverted(), converted);
    EXPECT_EQ(ShownFrame(*video), 4);

    // A different frame stops playback and shows exactly that frame, not the one behind it.
    Run("qv.obj.Set('v', {frame = 9})");
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(ShownFrame(*video), 9);
    EXPECT_EQ(Number("qv.obj.Get('v').frame"), 9);
    Frame(1.0f);
    EXPECT_EQ(ShownFrame(*video), 9) << "stopped";

    Run("qv.obj.Set('v', {frame = 2})");
    EXPECT_EQ(ShownFrame(*video), 2) << "seeking backwards starts the stream over";
    Run("qv.obj.vid.Pause('v', 0)");
    Frame(0.125f);
    EXPECT_EQ(ShownFrame(*video), 3) << "resuming plays on from the frame set, without a pause";

    // A negative frame is clamped to 0.
    Run("qv.obj.Set('v', {frame = -3})");
    EXPECT_EQ(ShownFrame(*video), 0);
    EXPECT_EQ(Number("qv.obj.Get('v').frame"), 0) << "no frame lies before the first";
}

TEST_F(VideoPlayback, RestoredDeviceGetsItsFrameBackAndPlaysOn) {
    WriteVideo("assets/vid/clip", Clip(20, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video);
    Run("qv.obj.vid.Play('v')");
    Frame(0.5f);
    ASSERT_EQ(video->GetCurrentFrame(), 4);
    // After the device comes back, the texture is remade from frame 4. The current frame moves to
    // 5 and the play time to 5 / 8 = 0.625 s, so the next step shows frame 5.
    video->OnDeviceRestored(true);
    ASSERT_TRUE(video->GetTexture());
    EXPECT_EQ(ShownFrame(*video), 4);
    EXPECT_EQ(video->GetCurrentFrame(), 5);
    EXPECT_FLOAT_EQ(video->GetPlayTime(), 0.625f);
    Frame(0.125f);
    EXPECT_EQ(ShownFrame(*video), 5);
}

TEST_F(VideoPlayback, FrameSetBeforeLoadingIsWhereTheVideoStarts) {
    WriteVideo("assets/vid/clip", Clip(20, 8));
    Run("qv.obj.Create('v', 'video'); qv.obj.Set('v', {res = 'assets/vid/clip', frame = 6})");
    auto* video = dynamic_cast<qV_Video*>(FindObject("v"));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetDecoder(), nullptr) << "nothing decodes before the graphics load";
    Run("qv.obj.Attach('v', 'qv_origin')");
    ASSERT_TRUE(video->GetDecoder());
    // Unlike frame 9 set on a loaded video, which showed 9, frame 6 set before loading shows 5,
    // one behind.
    EXPECT_EQ(ShownFrame(*video), 5);
    Run("qv.obj.Detach('v')");
    // Detaching frees both the decoder and the texture.
    EXPECT_EQ(video->GetDecoder(), nullptr);
    EXPECT_EQ(video->GetTexture(), nullptr);
    Run("qv.obj.Attach('v', 'qv_origin')");
    EXPECT_EQ(ShownFrame(*video), 5) << "loading again resumes at the current frame";
}

TEST_F(VideoPlayback, ScriptFunctionsIgnoreOtherKindsAndVideosWithoutContent) {
    // Each call here must act on nothing and raise no error: a sprite, an unknown name, no
    // argument, and the VidPlay, VidStop and VidPause names.
    Run("qv.obj.Create('s', 'spr'); qv.obj.vid.Play('s'); qv.obj.vid.Stop('s'); qv.obj.vid.Pause('s', 1)");
    Run("qv.obj.vid.Play('missing'); qv.obj.vid.Play(); VidPlay(); VidStop(); VidPause()");
    Run("qv.obj.Create('empty', 'video'); qv.obj.vid.Play('empty')");
    EXPECT_FALSE(Truth("qv.obj.Get('empty').playing")) << "a video without a decoder is ignored";
    EXPECT_EQ(Number("qv.obj.Get('s').frame"), 0);
}

// name becomes the test's name. zalpha and oggalpha choose which alpha files WriteVideo makes, and
// bogusOggAlpha adds a colour stream as clip.oggalpha.
struct AlphaCase {
    const char* name;
    bool zalpha, oggalpha, bogusOggAlpha;
};

class VideoAlpha : public VideoSceneTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(VideoAlpha, AlphaComesFromZAlphaFirstThenOggAlpha) {
    const AlphaCase& c = GetParam();
    QvVideoOptions options;
    options.frames = 4;
    WriteVideo("assets/vid/clip", options, c.zalpha, c.oggalpha);
    // A ".oggalpha" that is the colour video itself: used, it would make the
    // left half far from opaque.
    if (c.bogusOggAlpha) Write("assets/vid/clip.oggalpha", QvEncodeTheora(options));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    // (4, 16) and (28, 16) lie in the left and right halves of the 32 x 32 texture.
    const Bgra left = TexturePixel(*video, 4, 16), right = TexturePixel(*video, 28, 16);
    EXPECT_EQ(left.a, 255);
    EXPECT_TRUE(Near(left, ExpectedFrameColour(0), 4));
    EXPECT_EQ(right.a, 0);
    EXPECT_EQ(right.b + right.g + right.r, 0) << "pixels with alpha 0 get no colour";
    Run("qv.obj.Set('v', {frame = 1})");
    const Bgra later = TexturePixel(*video, 28, 16);
    // zalpha must match exactly, while the oggalpha source may differ by up to 3.
    EXPECT_NEAR(later.a, QvVideoFrameAlpha(1, 28, 32), c.zalpha ? 0 : 3);
    EXPECT_TRUE(Near({later.b, later.g, later.r, 255}, ExpectedFrameColour(1), 4));
}

// The third case has zalpha and a bogus oggalpha, so it passes only if zalpha is chosen.
INSTANTIATE_TEST_SUITE_P(Sources, VideoAlpha,
                         ::testing::Values(AlphaCase{"zalpha", true, false, false},
                                           AlphaCase{"oggalpha", false, true, false},
                                           AlphaCase{"zalphaPreferred", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Users run the archive: a video and its alpha file play from inside
// "assets/data.pck", whose entries stream nothing.
TEST_F(VideoPlayback, VideoAndItsAlphaPlayFromInsideTheArchive) {
    WriteVideo("assets/vid/clip", Clip(10, 10), true);
    Write("assets/vid/clip.srt", "1\n00:00:00,100 --> 00:00:00,300\nhello\n\n");
    std::string error;
    std::filesystem::create_directories(dir.Path("packed/assets"));
    // Packs the written game/assets folder into one archive under a separate root.
    ASSERT_TRUE(qvtool::PackFolder(dir.Path("game/assets"), dir.Path("packed/assets/data.pck"), error))
        << error;
    qV_FileManager packed;
    packed.Mount(dir.Path("packed"));
    // From here the engine reads through the local packed manager, so it must outlive the engine's
    // use of it.
    qV_Engine().fileManager = &packed;
    ASSERT_TRUE(packed.Exists("assets/vid/clip.ogg"));
    ASSERT_FALSE(std::filesystem::exists(dir.Path("packed/assets/vid"))) << "only the archive";
    SubtitleRecorder subtitles(mediator);

    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video && video->GetDecoder());
    Run("qv.obj.vid.Play('v')");
    Frame(0.45f); // target frame 4 at 10 frames per second
    EXPECT_EQ(ShownFrame(*video), 3);
    // 0.45 s at 10 fps is 4.5, so frame 3 is shown, and its alpha must come from the alpha file
    // inside the archive.
    EXPECT_NEAR(TexturePixel(*video, 28, 16).a, QvVideoFrameAlpha(3, 28, 32), 1)
        << "the alpha file plays too";
    // The entry runs from 0.1 to 0.3 s, before 0.45 s, so it has been shown by now.
    ASSERT_FALSE(subtitles.messages.empty()) << "and the subtitles";
    EXPECT_EQ(subtitles.messages[0].textId, "hello");
    // TearDown runs here, while the local packed manager that the engine points to still exists.
    TearDown();
}

TEST_F(VideoPlayback, VideoWithoutAlphaSourceIsOpaque) {
    WriteVideo("assets/vid/clip", Clip(2, 8));
    qV_Video* video = MakeVideo("v", "assets/vid/clip");
    ASSERT_TRUE(video);
    // With no alpha source, every pixel gets alpha 255.
    EXPECT_EQ(TexturePixel(*video, 28, 16).a, 255);
}

} // namespace
