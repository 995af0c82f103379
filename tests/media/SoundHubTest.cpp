// The sound hub on OpenAL Soft, heard through a loopback output on the test's
// clock: what the mixer plays in each frame's time is kept and measured.

#include "qvsound_ogg.h"

#include "support/LogCapture.h"
#include "support/TestImages.h"
#include "support/WaveCapture.h"

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_SoundHub_Impl.h"
#include "engine/media/openal/qV_Sound_Impl.h"
#include "platform/sdl/Quovix_Impl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr long kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr float kRampSeconds = 6.0f;
constexpr float kRampTop = 0.8f;

// A 440 Hz tone in stereo (mono sources would be panned, quieter); its
// loudness follows envelope(t).
template <class Envelope> std::vector<uint8_t> Tone(float seconds, Envelope envelope) {
    std::vector<float> samples(2 * static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<float>(envelope(t) * std::sin(2.0 * kPi * 440.0 * t));
    }
    return EncodeOggVorbis(samples, 2, kRate, 0.5f);
}

constexpr int64_t kFrameBytes = 4; // stereo, 16 bits

// Loudness of the ramp sound at a byte position.
float RampLevelAt(int64_t bytes) {
    return kRampTop * static_cast<float>(bytes / kFrameBytes) / (kRampSeconds * kRate);
}

// A hub whose device list, connection and clock the test decides, mixing
// into a loopback output that plays only as far as the test renders it.
class SeamHub : public qV_SoundHub_Impl {
  public:
    explicit SeamHub(const double& clockMs) : qV_SoundHub_Impl([&clockMs] { return clockMs; }) {
        UseLoopbackOutput();
    }
    qV_AudioDevices QueryDevices() override { return devices; }
    bool IsOutputConnected() const override { return connected; }
    qV_AudioDevices devices{1, true};
    bool connected = true;
};

class SoundHub : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("game/assets/snd/tone.ogg", Tone(3.0f, [](double) { return 0.5; }));
        dir.Write("game/assets/snd/ramp.ogg",
                  Tone(kRampSeconds, [](double t) { return kRampTop * t / kRampSeconds; }));
        dir.Write("game/assets/snd/blip.ogg", Tone(0.2f, [](double) { return 0.5; }));
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        hub = std::make_unique<SeamHub>(clockMs);
        hub->StartOutput();
        ASSERT_TRUE(hub->HasOutput());
    }
    void TearDown() override {
        hub.reset();
        qV_Engine().fileManager = nullptr;
    }

    // Runs the hub's frames for seconds of the test's clock, 10 ms a frame,
    // and mixes what each frame's time plays.
    void RunFor(double seconds) {
        constexpr int kStepFrames = kRate / 100;
        std::vector<int16_t> stereo(2 * kStepFrames);
        for (double run = 0; run + 1e-9 < seconds; run += 0.01) {
            clockMs += 10.0;
            hub->Process(0.01f);
            ASSERT_TRUE(hub->RenderOutput(stereo.data(), kStepFrames));
            for (int i = 0; i < kStepFrames; ++i)
                heard.push_back((static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1])) /
                                (2 * 32768.0f));
        }
    }
    // Everything mixed since the output was last opened, once it has closed.
    WaveSamples Heard() {
        hub.reset();
        WaveSamples wave;
        wave.rate = kRate;
        wave.mono = heard;
        return wave;
    }
    size_t Samples(double seconds) const { return static_cast<size_t>(seconds * kRate); }
    const qV_Sound_Impl& Sound(size_t i) const { return static_cast<const qV_Sound_Impl&>(hub->GetSound(i)); }

    TestImages::TempDir dir;
    qV_FileManager files;
    double clockMs = 1000.0;
    std::unique_ptr<SeamHub> hub;
    std::vector<float> heard; // mono, -1..1
};

TEST_F(SoundHub, APlayedSoundIsHeardAndAStoppedOneGoesSilent) {
    hub->Play("assets/snd/tone", "music", false, false, 0.0f);
    ASSERT_EQ(hub->GetSoundCount(), 1u);
    EXPECT_TRUE(hub->IsPlaying("music"));
    RunFor(0.6);
    hub->Stop("music", 0.0f);
    hub->Process(0.01f);
    EXPECT_EQ(hub->GetSoundCount(), 0u);
    RunFor(0.4);
    const WaveSamples wave = Heard();
    const size_t onset = FirstLoud(wave.mono, 0.05f);
    ASSERT_LT(onset, wave.mono.size()) << "nothing was heard";
    EXPECT_NEAR(Peak(wave.mono, onset, onset + Samples(0.2)), 0.5f, 0.08f);
    ASSERT_GT(wave.mono.size(), Samples(0.3));
    EXPECT_LT(Peak(wave.mono, wave.mono.size() - Samples(0.25), wave.mono.size()), 0.01f) << "stopped";
}

TEST_F(SoundHub, AFadeInRisesToTheTagsVolumeOverItsTime) {
    hub->SetTagVolume("amb", 0.6f);
    hub->Play("assets/snd/tone", "amb", true, false, 1.0f);
    RunFor(0.3);
    EXPECT_FALSE(hub->IsPlaying("amb")) << "still fading in";
    RunFor(1.0);
    EXPECT_TRUE(hub->IsPlaying("amb"));
    EXPECT_FLOAT_EQ(hub->GetSound(0).GetCurrentVolume(), 0.6f);
    const WaveSamples wave = Heard();
    const size_t onset = FirstLoud(wave.mono, 0.002f);
    ASSERT_LT(onset + Samples(1.2), wave.mono.size());
    const float early = Peak(wave.mono, onset, onset + Samples(0.1));
    const float middle = Peak(wave.mono, onset + Samples(0.45), onset + Samples(0.55));
    const float late = Peak(wave.mono, onset + Samples(1.1), onset + Samples(1.2));
    EXPECT_LT(early, 0.1f);
    EXPECT_GT(middle, early + 0.05f);
    EXPECT_GT(late, middle + 0.05f);
    EXPECT_NEAR(late, 0.5f * 0.6f, 0.05f);
}

TEST_F(SoundHub, APausedSoundResumesWhereItStopped) {
    hub->Play("assets/snd/ramp", "voice", false, false, 0.0f);
    RunFor(1.2);
    hub->Pause("voice", true);
    const int64_t pausedAt = Sound(0).GetPosition();
    RunFor(0.6);
    EXPECT_EQ(Sound(0).GetPosition(), pausedAt) << "no progress while paused";
    EXPECT_FALSE(hub->IsPlaying("voice"));
    hub->Pause("voice", false);
    RunFor(0.5);
    const WaveSamples wave = Heard();
    const std::vector<float>& s = wave.mono;
    // The silent gap of the pause, between two loud stretches.
    const size_t onset = FirstLoud(s, 0.01f);
    size_t gapStart = onset, gapEnd = 0;
    for (size_t i = onset; i + Samples(0.2) < s.size(); i += Samples(0.01)) {
        if (Peak(s, i, i + Samples(0.2)) < 0.002f) {
            gapStart = i;
            gapEnd = FirstLoud(s, 0.01f, i);
            break;
        }
    }
    ASSERT_GT(gapEnd, gapStart) << "no pause was heard";
    ASSERT_LT(gapEnd + Samples(0.05), s.size());
    const float before = Peak(s, gapStart - Samples(0.05), gapStart);
    const float after = Peak(s, gapEnd, gapEnd + Samples(0.05));
    EXPECT_NEAR(before, RampLevelAt(pausedAt), 0.03f);
    EXPECT_NEAR(after, before, 0.1f * before + 0.01f) << "resumed at the same position";
}

TEST_F(SoundHub, ALostDeviceThatComesBackResumesFromTheSavedPosition) {
    hub->Play("assets/snd/ramp", "voice", false, false, 0.0f);
    RunFor(1.3);
    const int64_t before = Sound(0).GetPosition();
    // The device goes: the sound is kept, waiting.
    hub->connected = false;
    RunFor(0.2);
    ASSERT_EQ(hub->GetSoundCount(), 1u);
    // A device is there again: the watch restarts the output.
    {
        LogCapture log;
        hub->WatchDevices();
        EXPECT_TRUE(log.Contains("DirectSound restart m_sounds.size() = 1"));
    }
    heard.clear(); // what the reopened output plays
    hub->connected = true;
    RunFor(0.4);
    ASSERT_EQ(hub->GetSoundCount(), 1u);
    const int64_t after = Sound(0).GetPosition();
    // The reopened output starts where the sound was.
    const WaveSamples wave = Heard();
    const size_t onset = FirstLoud(wave.mono, 0.01f);
    ASSERT_LT(onset + Samples(0.05), wave.mono.size());
    const float resumed = Peak(wave.mono, onset, onset + Samples(0.05));
    // Saved every half second: at most about that much earlier.
    EXPECT_GE(resumed, RampLevelAt(before - kFrameBytes * kRate * 6 / 10) - 0.02f);
    EXPECT_LE(resumed, RampLevelAt(before) + 0.02f);
    EXPECT_GT(after, before - kFrameBytes * kRate * 6 / 10);
}

TEST_F(SoundHub, AddedDeviceRestartsOutputOnlyWhenTheCountGrows) {
    hub->Play("assets/snd/tone", "music", true, false, 0.0f);
    LogCapture log;
    hub->WatchDevices();
    EXPECT_TRUE(log.Lines().empty()) << "same devices: nothing to do";
    hub->devices.count = 2;
    hub->WatchDevices();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"DirectSound restart m_sounds.size() = 1"});
    hub->Process(0.01f);
    EXPECT_TRUE(hub->IsPlaying("music"));
    hub->devices = {0, false};
    hub->WatchDevices();
    EXPECT_EQ(log.Lines().back(), "Device have DirectSound support: soundDevCount = 0");
}

TEST_F(SoundHub, TagsPauseFadeAndStop) {
    // Pause of a tag reaches only its first sound.
    hub->Play("assets/snd/tone", "fx", true, false, 0.0f);
    hub->Play("assets/snd/tone", "fx", true, false, 0.0f);
    hub->Pause("fx", true);
    EXPECT_TRUE(hub->GetSound(0).IsPaused());
    EXPECT_FALSE(hub->GetSound(1).IsPaused());
    EXPECT_TRUE(hub->IsPlaying("fx")) << "the second one plays";

    // A tag at 0.3 with a 2-second fade-in rises from 0 to 0.3.
    hub->SetTagVolume("amb", 0.3f);
    hub->Play("assets/snd/tone", "amb", true, false, 2.0f);
    const qV_Sound& amb = hub->GetSound(2);
    EXPECT_EQ(amb.GetCurrentVolume(), 0.0f);
    hub->Process(1.0f);
    EXPECT_NEAR(amb.GetCurrentVolume(), 0.15f, 1e-5f);
    hub->Process(1.0f);
    EXPECT_FLOAT_EQ(amb.GetCurrentVolume(), 0.3f);
    EXPECT_TRUE(hub->IsPlaying("amb"));

    // Stop with a one-second fade: removed once it has faded.
    hub->Stop("amb", 1.0f);
    hub->Process(0.5f);
    ASSERT_EQ(hub->GetSoundCount(), 3u);
    hub->Process(0.6f);
    EXPECT_EQ(hub->GetSoundCount(), 2u);
    EXPECT_FALSE(hub->IsPlaying("amb"));

    // Everything paused: a new sound starts paused.
    hub->PauseAll(true);
    hub->Play("assets/snd/blip", "ui", false, false, 0.0f);
    EXPECT_TRUE(hub->GetSound(2).IsPaused());
    hub->StopAll(0.0f);
    EXPECT_FALSE(hub->IsPausedAll());
    hub->Process(0.01f);
    EXPECT_EQ(hub->GetSoundCount(), 0u);
}

TEST_F(SoundHub, AShortSoundFinishesByItselfAndALoopingOneDoesNot) {
    hub->Play("assets/snd/blip", "a", false, false, 0.0f);
    hub->Play("assets/snd/blip", "b", true, false, 0.0f);
    RunFor(0.8);
    ASSERT_EQ(hub->GetSoundCount(), 1u);
    EXPECT_EQ(hub->GetSound(0).GetTag(), "b");
    const WaveSamples wave = Heard();
    ASSERT_GT(wave.mono.size(), Samples(0.3));
    EXPECT_GT(Peak(wave.mono, wave.mono.size() - Samples(0.2), wave.mono.size()), 0.3f) << "the loop goes on";
}

TEST_F(SoundHub, MissingFilesAndTestModeAndBadFiles) {
    LogCapture log;
    hub->Play("assets/snd/nothing", "x", false, false, 0.0f);
    EXPECT_EQ(
        log.Lines(),
        std::vector<std::string>{
            "Error:: sound could not find \"assets/snd/nothing\" file! (tried assets/snd/nothing.ogg)"});
    log.Clear();
    dir.Write("game/assets/snd/bad.ogg", std::string("OggS but not really a sound file"));
    hub->Play("assets/snd/bad", "x", false, false, 0.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("qV_Sound_Impl::Load (m_stream == 0) m_sFilename = \"assets/snd/bad\""),
              std::string::npos);
    hub->Process(0.01f);
    EXPECT_EQ(hub->GetSoundCount(), 0u);

    // Test runs are silent: not even a missing file is reported.
    log.Clear();
    Quovix_Impl facade{[] { return 0.0; }};
    qV_Engine().facade = &facade;
    facade.SetTestMode(true);
    hub->Play("assets/snd/nothing", "x", false, false, 0.0f);
    hub->Play("assets/snd/tone", "t", false, false, 0.0f);
    qV_Engine().facade = nullptr;
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(hub->IsPlaying("t"));
    EXPECT_EQ(hub->GetSoundCount(), 0u);
}

} // namespace
