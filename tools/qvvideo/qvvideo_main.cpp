// qvvideo: writes a procedural Theora video (each frame one flat colour) and,
// on request, its alpha companions; or, with "--picture clouds", the harbour
// scene's drifting clouds with their ".oggalpha".
//   qvvideo [--size WxH] [--frames N] [--fps NUM[/DEN]] [--format 420|422|444]
//           [--zalpha] [--oggalpha] [--picture flat|clouds] BASE
// writes BASE.ogg (and BASE.zalpha, BASE.oggalpha).

#include "qvvideo_clouds.h"
#include "qvvideo_theora.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qvvideo [--size WxH] [--frames N] [--fps NUM[/DEN]] [--format 420|422|444]\n"
                         "               [--zalpha] [--oggalpha] [--picture flat|clouds] BASE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QvVideoOptions options;
    bool zalpha = false, oggalpha = false;
    std::string base, picture = "flat";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return Usage();
        } else if (arg == "--frames" && hasValue) {
            if (std::sscanf(argv[++i], "%d", &options.frames) != 1) return Usage();
        } else if (arg == "--fps" && hasValue) {
            options.fpsDenominator = 1;
            if (std::sscanf(argv[++i], "%d/%d", &options.fpsNumerator, &options.fpsDenominator) < 1)
                return Usage();
        } else if (arg == "--format" && hasValue) {
            if (std::sscanf(argv[++i], "%d", &options.pixelFormat) != 1) return Usage();
        } else if (arg == "--zalpha") {
            zalpha = true;
        } else if (arg == "--oggalpha") {
            oggalpha = true;
        } else if (arg == "--picture" && hasValue) {
            picture = argv[++i];
            if (picture != "flat" && picture != "clouds") return Usage();
        } else if (!arg.empty() && arg[0] != '-' && base.empty()) {
            base = arg;
        } else {
            return Usage();
        }
    }
    const bool sane =
        options.width > 0 && options.height > 0 && options.width <= 4096 && options.height <= 4096 &&
        options.frames >= 0 && options.frames <= 100000 && options.fpsNumerator > 0 &&
        options.fpsDenominator > 0 &&
        (options.pixelFormat == 420 || options.pixelFormat == 422 || options.pixelFormat == 444);
    if (base.empty() || !sane) return Usage();
    const bool written = picture == "clouds" ? QvWritePaintedVideo(options, QvCloudsPainter(options), base)
                                             : QvWriteVideo(options, base, zalpha, oggalpha);
    if (!written) {
        std::fprintf(stderr, "qvvideo: could not write %s\n", base.c_str());
        return 1;
    }
    return 0;
}
