// qvvideo: writes a procedural Theora video (each frame one flat colour) and,
// on request, its alpha companions.
//   qvvideo [--size WxH] [--frames N] [--fps NUM[/DEN]] [--format 420|422|444]
//           [--zalpha] [--oggalpha] BASE
// writes BASE.ogg (and BASE.zalpha, BASE.oggalpha).

#include "qvvideo_theora.h"
#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <string>

namespace {

// ReadOption parses the values of the four options marked true; the two flags reach its final
// return.
const ToolCommandLine kCommandLine{
    .program = "qvvideo",
    .usage = "Usage: qvvideo [--size WxH] [--frames N] [--fps NUM[/DEN]] [--format 420|422|444]\n"
             "               [--zalpha] [--oggalpha] BASE\n"
             "Writes BASE.ogg, a Theora video whose frames are each one flat colour, and with\n"
             "--zalpha and --oggalpha its alpha companions BASE.zalpha and BASE.oggalpha.\n"
             "  --size WxH        picture size, 1 to 4096 a side (default 32x32)\n"
             "  --frames N        number of frames, 0 to 100000 (default 30)\n"
             "  --fps NUM[/DEN]   frame rate, a whole number or a fraction (default 25)\n"
             "  --format F        pixel format 420, 422 or 444 (default 420)\n",
    .options = {{"--size", true},
                {"--frames", true},
                {"--fps", true},
                {"--format", true},
                {"--zalpha"},
                {"--oggalpha"}},
    .minOperands = 1,
    .maxOperands = 1,
};

// The usage text states these same limits.
constexpr int kMaxSide = 4096;
constexpr int kMaxFrames = 100000;

// Each value is read whole: "32x32px" is no size.
bool ReadInt(const std::string& text, int& out) {
    int used = 0;
    // %n stores how many characters were consumed, so trailing text is refused: "30x" reads 30 but
    // uses 2 of 3 characters.
    return std::sscanf(text.c_str(), "%d%n", &out, &used) == 1 && used == static_cast<int>(text.size());
}

bool ReadPair(const std::string& text, const char* format, int& first, int& second) {
    int used = 0;
    // Example: "32x32px" yields both numbers but uses only 5 of 7 characters and is refused;
    // "32x32" uses all 5 and passes.
    return std::sscanf(text.c_str(), format, &first, &second, &used) == 2 &&
           used == static_cast<int>(text.size());
}

bool ReadOption(const std::string& name, const std::string& value, QvVideoOptions& options) {
    if (name == "--size")
        return ReadPair(value, "%dx%d%n", options.width, options.height) && options.width > 0 &&
               options.height > 0 && options.width <= kMaxSide && options.height <= kMaxSide;
    if (name == "--frames")
        return ReadInt(value, options.frames) && options.frames >= 0 && options.frames <= kMaxFrames;
    if (name == "--fps") {
        // Reset first so that a plain "25", which ReadPair reads only in part, leaves the
        // denominator at 1; "30000/1001" sets both.
        options.fpsDenominator = 1;
        const bool read = ReadPair(value, "%d/%d%n", options.fpsNumerator, options.fpsDenominator) ||
                          ReadInt(value, options.fpsNumerator);
        return read && options.fpsNumerator > 0 && options.fpsDenominator > 0;
    }
    if (name == "--format")
        return ReadInt(value, options.pixelFormat) &&
               (options.pixelFormat == 420 || options.pixelFormat == 422 || options.pixelFormat == 444);
    // Values land in options before being checked, but a refused value ends the program.
    return true; // the flags
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    QvVideoOptions options;
    for (const auto& [name, value] : args.options)
        if (!ReadOption(name, value, options))
            return ToolArgsError(kCommandLine, "invalid value '" + value + "' for " + name);
    // kCommandLine asks for exactly one operand, BASE.
    const std::string& base = args.operands[0];
    // The message names only the base; QvWriteVideo stops at the first failure, and files written
    // before it stay.
    if (!QvWriteVideo(options, base, args.Has("--zalpha"), args.Has("--oggalpha"))) {
        std::fprintf(stderr, "qvvideo: could not write %s\n", base.c_str());
        return 1;
    }
    return 0;
}
