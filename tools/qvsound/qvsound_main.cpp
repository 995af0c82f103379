// qvsound: synthesises the demo's sounds and writes them as Ogg Vorbis into
// <stage>/assets/sounds/.

#include "qvsound_ogg.h"
#include "qvsound_synth.h"
#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Exactly one operand is accepted: the stage folder.
const ToolCommandLine kCommandLine{
    .program = "qvsound",
    .usage = "Usage: qvsound STAGE_FOLDER\n"
             "Synthesises the demo's sounds and writes them as Ogg Vorbis into\n"
             "STAGE_FOLDER/assets/sounds (created when missing): ambient.ogg and chime.ogg.\n",
    .minOperands = 1,
    .maxOperands = 1,
};

// At kDemoSoundRate this is 352800 mono samples. SynthAmbient rounds each voice to whole cycles
// over this length.
constexpr int kAmbientSeconds = 16;

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // EncodeOggVorbis returns an empty vector on failure, so this counts as a failed write instead
    // of leaving an empty file.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write reflects both a failed open and a failed write.
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    const std::filesystem::path folder = std::filesystem::path(args.operands[0]) / "assets" / "sounds";
    std::error_code error;
    // The error is not checked here. A folder that could not be created shows up as a failed write
    // below.
    std::filesystem::create_directories(folder, error);
    // Because of &&, chime.ogg is not attempted once ambient.ogg fails.
    const bool ok = WriteFile(folder / "ambient.ogg",
                              EncodeOggVorbis(SynthAmbient(kAmbientSeconds), 1, kDemoSoundRate, 0.1f)) &&
                    WriteFile(folder / "chime.ogg", EncodeOggVorbis(SynthChime(), 1, kDemoSoundRate, 0.3f));
    if (!ok) {
        std::fprintf(stderr, "qvsound: could not write the sounds into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
