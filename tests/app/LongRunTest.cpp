// The demo scenes as savers run them: for hours. Each scene runs headless at
// a fixed frame time of 0.1 s for one minute, ten minutes and one hour of
// saver time, and what moves in it at the end (counted by the engine and
// printed by "--profile": the objects and what they play, what the last
// minute's frames drew on average) must be what moved in the first minute:
// no animation that ended for good, no emitter that went dry, nothing that
// piles up. The pictures keep changing, memory stays flat and the log stays
// clean.
//
// Frames run unpaced at a small size: an hour of saver time takes about a
// minute. The hour runs only in the optimised build; the sanitizer build,
// several times slower, checks the first ten minutes.

#include "support/PngRead.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 10; // at 0.1 s per frame
// The first run, and the stretch "--profile" averages what was drawn over
// (its last 600 frames).
constexpr int kFirstMinute = 60;
// A run of an hour takes a minute or two of one core. The limit only
// catches a hang: a machine shared by many builds may give the saver a
// tenth of a core (the hour then took more than ten minutes).
constexpr int kRunTimeoutMs = 1800000;

struct SceneCase {
    const char* name;
    const char* gameDir; // below the program's folder; "" for the content beside it
};

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.name;
}

// The census and picture lines of one run.
struct Census {
    int objects = -1, shown = -1, animated = -1, propertyAnimations = -1, playing = -1, particleSystems = -1,
        particles = -1;
    // Averaged over the last minute: twinkles, captions and greetings come
    // and go from one frame to the next.
    double quads = -1, triangles = -1;
    int changed = -1, window = -1;
};

bool ReadCensus(const std::string& output, Census& c) {
    std::smatch m;
    const std::regex scene("scene: (\\d+) objects, (\\d+) shown, (\\d+) animated \\((\\d+) property "
                           "animations\\), (\\d+) playing, (\\d+) particle systems, (\\d+) particles");
    const std::regex drawn("drawn on average: ([0-9.]+) pictures, ([0-9.]+) triangles a frame over the last "
                           "(\\d+) frames");
    const std::regex frames("frames: (\\d+) of the last (\\d+) changed the picture");
    if (!std::regex_search(output, m, scene)) return false;
    int* fields[] = {&c.objects, &c.shown,           &c.animated, &c.propertyAnimations,
                     &c.playing, &c.particleSystems, &c.particles};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = std::stoi(m[static_cast<int>(i) + 1].str());
    if (!std::regex_search(output, m, drawn)) return false;
    if (std::stoi(m[3].str()) != kFirstMinute * kFramesPerSecond) return false;
    c.quads = std::stod(m[1].str());
    c.triangles = std::stod(m[2].str());
    if (!std::regex_search(output, m, frames)) return false;
    c.changed = std::stoi(m[1].str());
    c.window = std::stoi(m[2].str());
    return true;
}

// Lines a healthy run never logs.
std::string ErrorLines(const std::string& output) {
    std::istringstream in(output);
    std::string line, found;
    while (std::getline(in, line))
        if (line.find("Error") != std::string::npos || line.find("Warning") != std::string::npos ||
            line.find("rror:") != std::string::npos)
            found += line + "\n";
    return found;
}

class LongRunTest : public ::testing::TestWithParam<SceneCase> {
  protected:
    struct Run {
        SaverRun run;
        Census census;
        bool counted = false;
        RgbaPicture picture;
    };

    Run RunFor(int seconds) {
        const SceneCase& scene = GetParam();
        const std::string shot = sandbox_.GamePath() + "/" + scene.name + std::to_string(seconds) + ".png";
        std::string gameDir = QV_BINARY_DIR "/app";
        if (*scene.gameDir) gameDir += std::string("/") + scene.gameDir;
        Run r;
        // One random sequence (--seed 1): the shorter runs are the first
        // part of the longer ones. llvmpipe keeps as many frames in flight as an unpaced run feeds it,
        // so its memory would follow the machine's speed of the moment:
        // rasterising in the drawing thread keeps the measure ours.
        r.run = sandbox_.Run(
            "--game-dir '" + gameDir +
                "' --headless --seed 1 --size 320x180 --fixed-dt 0.1 --unpaced --profile --log-stderr "
                "--frames " +
                std::to_string(seconds * kFramesPerSecond) + " --screenshot '" + shot + "'",
            "LP_NUM_THREADS=0", kRunTimeoutMs);
        r.counted = ReadCensus(r.run.output, r.census);
        ReadPngFile(shot, r.picture);
        return r;
    }

    // A healthy run, and what it shows is a living picture.
    static void ExpectHealthy(const Run& r, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.output;
        EXPECT_EQ(ErrorLines(r.run.output), "");
        ASSERT_TRUE(r.counted) << r.run.output;
        ASSERT_GT(r.census.objects, 0) << r.run.output;
        EXPECT_GT(r.census.quads, 1.0) << "hardly a picture drawn";
        EXPECT_GE(r.census.changed, r.census.window * 9 / 10) << "the picture stands still";
        EXPECT_GT(DistinctColours(r.picture), 40) << "a nearly blank picture";
    }

    // What moves later is what moved early on: neither fewer (run dry) nor
    // more (piled up).
    static void ExpectLikeEarlyOn(const Census& first, const Census& later, const char* what) {
        SCOPED_TRACE(what);
        const auto near = [](double base, double value, double tolerance) {
            return value >= base * (1.0 - tolerance) && value <= base * (1.0 + tolerance) + 1;
        };
        EXPECT_EQ(later.objects, first.objects) << "objects made and never deleted, or deleted for good";
        EXPECT_PRED3(near, first.shown, later.shown, 0.15);
        EXPECT_PRED3(near, first.animated, later.animated, 0.15);
        EXPECT_PRED3(near, first.propertyAnimations, later.propertyAnimations, 0.15);
        EXPECT_EQ(later.playing, first.playing) << "animations, videos and grids that stopped";
        EXPECT_EQ(later.particleSystems, first.particleSystems);
        EXPECT_PRED3(near, first.particles, later.particles, 0.5);
        // A minute's averages are steady (within about 6% over an hour in
        // every scene): a twinkle cycle that stopped or a pile of sprites
        // moves them further.
        EXPECT_PRED3(near, first.quads, later.quads, 0.1) << "pictures drawn a frame";
        EXPECT_PRED3(near, first.triangles, later.triangles, 0.1)
            << "particles, grids, complex animations drawn a frame";
    }

    SaverSandbox sandbox_;
};

TEST_P(LongRunTest, StaysAliveForTenMinutesAndAnHourOfSaverTime) {
    const Run early = RunFor(kFirstMinute);
    ASSERT_NO_FATAL_FAILURE(ExpectHealthy(early, "the first minute"));
    const Run ten = RunFor(10 * 60);
    ASSERT_NO_FATAL_FAILURE(ExpectHealthy(ten, "ten minutes"));
    ExpectLikeEarlyOn(early.census, ten.census, "ten minutes");
    EXPECT_NE(ten.picture.rgba, early.picture.rgba);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the hour runs in the optimised build";
#else
    const Run hour = RunFor(60 * 60);
    ASSERT_NO_FATAL_FAILURE(ExpectHealthy(hour, "an hour"));
    ExpectLikeEarlyOn(early.census, hour.census, "an hour");
    EXPECT_NE(hour.picture.rgba, ten.picture.rgba);
    // Memory flat: the hour's peak is the ten minutes' peak.
    EXPECT_LE(hour.run.peakRssKb, ten.run.peakRssKb * 105 / 100)
        << "ten minutes: " << ten.run.peakRssKb << " kB, an hour: " << hour.run.peakRssKb << " kB";
#endif
}

INSTANTIATE_TEST_SUITE_P(Scenes, LongRunTest,
                         ::testing::Values(SceneCase{"evening", ""}, SceneCase{"harbour", "scenes/harbour"},
                                           SceneCase{"snowfall", "scenes/snowfall"}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

} // namespace
