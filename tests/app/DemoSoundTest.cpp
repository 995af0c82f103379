// The demo's synthesised sounds: decodable by the engine, quiet, the music
// looping without a seam, and both playing from inside data.pck.

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_OggDecoder.h"
#include "engine/media/openal/qV_SoundHub_Impl.h"
#include "support/LogCapture.h"
#include "support/WaveCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Staged sounds are read straight from disk here, not through the engine's file manager.
const std::string kStage = QV_BINARY_DIR "/demo/evening/stage/assets/sounds/";

// Every sample of a staged sound, as floats.
std::vector<float> Decode(const std::string& path, long& rate) {
    std::vector<float> out;
    auto stream = std::make_shared<qV_InFileStream>(qV_FilePtr(std::fopen(path.c_str(), "rb")));
    qV_OggDecoder decoder;
    // If the open fails, the vector comes back empty and rate keeps the caller's 0. The size
    // assertions below then fail, since 0 is not greater than 0, instead of measuring nothing.
    if (!decoder.Open(stream, std::filesystem::file_size(path))) return out;
    rate = decoder.Rate();
    std::vector<char> pcm(8192);
    // Each Read fills up to 8192 bytes, and a return of 0 ends the loop. Each byte pair is a
    // little-endian signed 16-bit sample, so 0x00,0x80 gives -32768 and then -1.0. An odd trailing
    // byte is dropped.
    while (size_t got = decoder.Read(pcm.data(), pcm.size()))
        for (size_t i = 0; i + 1 < got; i += 2)
            out.push_back(static_cast<float>(static_cast<int16_t>((pcm[i] & 0xFF) | (pcm[i + 1] << 8))) /
                          32768.0f);
    return out;
}

TEST(DemoSound, MusicIsQuietAndLoopsWithoutASeam) {
    long rate = 0;
    const std::vector<float> music = Decode(kStage + "ambient.ogg", rate);
    // This needs more than ten seconds' worth of samples at the decoded rate, e.g. over 441000 at
    // 44100.
    ASSERT_GT(music.size(), static_cast<size_t>(rate) * 10);
    const float peak = Peak(music, 0, music.size());
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 0.35f) << "background music stays quiet";
    // The last sample leads into the first as neighbours inside do.
    float largestStep = 0.0f;
    for (size_t i = 1; i < music.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(music[i] - music[i - 1]));
    // If the largest step between neighbours is 0.02, the jump from the last sample back to the
    // first may be at most 0.03.
    EXPECT_LE(std::fabs(music.front() - music.back()), largestStep * 1.5f);
}

TEST(DemoSound, ChimeIsSoftAndDiesAway) {
    long rate = 0;
    const std::vector<float> chime = Decode(kStage + "chime.ogg", rate);
    ASSERT_GT(chime.size(), static_cast<size_t>(rate));
    EXPECT_LT(Peak(chime, 0, chime.size()), 0.4f);
    // This covers the final tenth of a second: at 44100 that is the last 4410 samples, which must
    // peak under 0.02.
    EXPECT_LT(Peak(chime, chime.size() - static_cast<size_t>(rate) / 10, chime.size()), 0.02f);
}

TEST(DemoSound, SoundsPlayFromInsideTheArchive) {
    if (TestWaveFile().empty()) GTEST_SKIP() << "the caller chose another audio output";
    // The program's folder holds only data.pck: the sounds come from the archive.
    qV_FileManager files;
    files.Mount(QV_BINARY_DIR "/app");
    // The engine reaches files through this pointer. It is cleared at the end, before the local
    // manager is destroyed.
    qV_Engine().fileManager = &files;
    ASSERT_TRUE(files.Exists("assets/sounds/chime.ogg"));
    ASSERT_FALSE(std::filesystem::exists(QV_BINARY_DIR "/app/assets/sounds/chime.ogg"));
    {
        // The inner scope ends the hub and the log capture while the file manager is still
        // installed. Any log line written during playback fails the test.
        LogCapture log;
        qV_SoundHub_Impl hub;
        hub.StartOutput();
        hub.Play("assets/sounds/ambient", "music", true, false, 0.0f);
        hub.Play("assets/sounds/chime", "chime", false, false, 0.0f);
        hub.Process(0.01f);
        EXPECT_EQ(hub.GetSoundCount(), 2u);
        EXPECT_TRUE(hub.IsPlaying("music"));
        EXPECT_TRUE(hub.IsPlaying("chime"));
        // The message after << is only built when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
    qV_Engine().fileManager = nullptr;
}

} // namespace
