// qvsound STAGE [SCENE]: synthesises a demo scene's sounds ("evening", the
// default, "harbour" or "snowfall") and writes them as Ogg Vorbis into
// STAGE/assets/sounds/.

#include "qvsound_ogg.h"
#include "qvsound_scenes.h"
#include "qvsound_synth.h"
#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const ToolCommandLine kCommandLine{
    .program = "qvsound",
    .usage = "Usage: qvsound STAGE_FOLDER [evening|harbour|snowfall]\n"
             "Synthesises a demo scene's sounds and writes them as Ogg Vorbis into\n"
             "STAGE_FOLDER/assets/sounds (created when missing): ambient.ogg and chime.ogg for\n"
             "\"evening\" (the default), sea, pad and bell.ogg for \"harbour\", wind, musicbox and\n"
             "gust.ogg for \"snowfall\".\n",
    .minOperands = 1,
    .maxOperands = 2,
};

constexpr int kAmbientSeconds = 16;
constexpr int kSeaSeconds = 24;
constexpr int kWindSeconds = 20;

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Each scene's sounds: file name, samples, encoder quality.
struct Sound {
    const char* name;
    std::vector<float> samples;
    float quality;
};

std::vector<Sound> SceneSounds(const std::string& scene) {
    if (scene == "harbour")
        return {{"sea", SynthSea(kSeaSeconds), 0.2f},
                {"pad", SynthPad(kSeaSeconds, {146.83, 220.0, 293.66, 369.99}), 0.1f},
                {"bell", SynthBell(), 0.3f}};
    if (scene == "snowfall")
        return {{"wind", SynthWind(kWindSeconds), 0.2f},
                {"musicbox", SynthMusicBox(), 0.3f},
                {"gust", SynthGust(), 0.2f}};
    return {{"ambient", SynthAmbient(kAmbientSeconds), 0.1f}, {"chime", SynthChime(), 0.3f}};
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    const std::string scene = args.operands.size() == 2 ? args.operands[1] : "evening";
    if (scene != "evening" && scene != "harbour" && scene != "snowfall")
        return ToolArgsError(kCommandLine, "no scene '" + scene + "' (evening, harbour, snowfall)");
    const std::filesystem::path folder = std::filesystem::path(args.operands[0]) / "assets" / "sounds";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Sound& sound : SceneSounds(scene)) {
        if (!WriteFile(folder / (std::string(sound.name) + ".ogg"),
                       EncodeOggVorbis(sound.samples, 1, kDemoSoundRate, sound.quality))) {
            std::fprintf(stderr, "qvsound: could not write the sounds into %s\n", folder.string().c_str());
            return 1;
        }
    }
    return 0;
}
