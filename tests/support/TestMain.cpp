#include "engine/boot/qV_ObjectKinds.h"
#include "support/WaveCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_waveFile;

// OpenAL Soft reads its settings once per process, at first use: every test
// process mixes to a wave file of its own, which the sound tests read back.
// A configuration given by the caller wins.
void RecordAudioToWaveFile() {
    if (getenv("ALSOFT_CONF")) return;
    const std::filesystem::path folder =
        std::filesystem::path(QV_BINARY_DIR) / "test-audio" / std::to_string(getpid());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    g_waveFile = (folder / "out.wav").string();
    const std::string conf = (folder / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n"
                           "[wave]\nfile="
                        << g_waveFile << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(g_waveFile).parent_path(), ignored);
    });
}

} // namespace

const std::string& TestWaveFile() {
    return g_waveFile;
}

// Graphics and sound tests run without a display or a sound card: SDL's
// offscreen driver gives an OpenGL context on llvmpipe, OpenAL writes a wave
// file. Values already set in the environment win.
int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RecordAudioToWaveFile();
    // Save folders and log files of engines created by tests (and of the
    // programs they start) stay in the build tree, never in the user's data.
    setenv("XDG_DATA_HOME", QV_BINARY_DIR "/test-data-home", 1);
    // Every test sees the engine's object kinds, as the program does, whether
    // or not it creates the services that register them.
    qV_RegisterObjectKinds();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
