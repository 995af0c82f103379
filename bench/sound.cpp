// The sound hub with 32 sounds playing at once: main-thread time of one
// frame's Process (fades, position saves and the Ogg Vorbis decoding that
// refills the streams), at a real 60 Hz pace so the mixer drains the buffers
// as it does in a run. And the decoder alone, per second of sound.

#include "qvsound_ogg.h"

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_OggDecoder.h"
#include "engine/media/openal/qV_SoundHub_Impl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr long kRate = 44100;
constexpr int kSounds = 32;
constexpr float kSeconds = 4.0f;

// A stereo test sound in a game folder of its own; silent output unless the
// environment chose one.
struct SoundFolder {
    SoundFolder() {
        if (!getenv("ALSOFT_DRIVERS") && !getenv("ALSOFT_CONF")) setenv("ALSOFT_DRIVERS", "null", 1);
        root = std::filesystem::temp_directory_path() / ("qv-bench-sound-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "assets" / "snd");
        std::vector<float> samples(2 * static_cast<size_t>(kSeconds * kRate));
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            const double t = static_cast<double>(i) / kRate;
            samples[2 * i] = static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 330 * t));
            samples[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 440 * t));
        }
        bytes = EncodeOggVorbis(samples, 2, kRate, 0.5f);
        std::ofstream(root / "assets" / "snd" / "loop.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~SoundFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    std::vector<uint8_t> bytes;
};

SoundFolder& Folder() {
    static SoundFolder folder;
    return folder;
}

void BM_HubFrameWith32Sounds(benchmark::State& state) {
    qV_FileManager files;
    files.Mount(Folder().root.string());
    qV_Engine().fileManager = &files;
    {
        qV_SoundHub_Impl hub;
        hub.StartOutput();
        if (!hub.HasOutput()) {
            state.SkipWithError("no audio output");
            qV_Engine().fileManager = nullptr;
            return;
        }
        for (int i = 0; i < kSounds; ++i)
            hub.Play("assets/snd/loop", "s" + std::to_string(i % 4), true, false, i % 2 ? 1.0f : 0.0f);
        const auto frame = std::chrono::microseconds(16667);
        for (auto _ : state) {
            state.PauseTiming();
            std::this_thread::sleep_for(frame);
            state.ResumeTiming();
            hub.Process(1.0f / 60.0f);
        }
        state.counters["sounds"] = static_cast<double>(hub.GetSoundCount());
    }
    qV_Engine().fileManager = nullptr;
}
BENCHMARK(BM_HubFrameWith32Sounds)->Iterations(240)->Unit(benchmark::kMicrosecond);

void BM_DecodeOneSecond(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Folder().bytes;
    std::vector<char> pcm(8192);
    for (auto _ : state) {
        qV_OggDecoder decoder;
        if (!decoder.Open(std::make_shared<qV_InMemoryStream>(bytes), bytes.size())) {
            state.SkipWithError("decoder refused the sound");
            return;
        }
        size_t total = 0;
        while (size_t got = decoder.Read(pcm.data(), pcm.size()))
            total += got;
        benchmark::DoNotOptimize(total);
    }
    // Per second of stereo sound.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSeconds));
}
BENCHMARK(BM_DecodeOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
