// The three demo scenes as the build stages and packs them: every language
// has every text, atlases keep their frames apart, the archive holds the
// whole scene, the compiled resources read back, the sounds stay quiet and
// loop without a seam, the video loops; and each scene starts and plays
// what it is made of.

#include "app/DemoTestSupport.h"

#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_InStream.h"
#include "engine/media/openal/qV_OggDecoder.h"
#include "engine/media/video/qV_VideoImpl_Ogg.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "support/SaverProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Scene {
    const char* name;
    const char* gameDir;   // below the program's folder
    const char* startLine; // what its script logs once it has started
};

void PrintTo(const Scene& s, std::ostream* os) {
    *os << s.name;
}

std::string Stage(const Scene& s) {
    return std::string(QV_BINARY_DIR "/demo/") + s.name + "/stage/assets";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoScenes : public ::testing::TestWithParam<Scene> {};

TEST_P(DemoScenes, EveryLanguageHasEveryText) {
    std::vector<std::set<std::string>> ids;
    for (const char* file : {"strings", "strings_de", "strings_fr"}) {
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile((Stage(GetParam()) + "/strings/" + file + ".xml").c_str()),
                  tinyxml2::XML_SUCCESS)
            << file;
        ids.emplace_back();
        const tinyxml2::XMLElement* strings = doc.FirstChildElement("strings");
        ASSERT_NE(strings, nullptr);
        for (const auto* table = strings->FirstChildElement("table"); table;
             table = table->NextSiblingElement("table"))
            for (const auto* row = table->FirstChildElement("row"); row;
                 row = row->NextSiblingElement("row")) {
                const auto* text = row->FirstChildElement("text");
                ASSERT_TRUE(text && text->GetText()) << file;
                ids.back().insert(row->FirstChildElement("id")->GetText());
            }
    }
    for (const char* id : {"window_title", "setting_title", "setting_message", "greeting", "ticker"})
        EXPECT_TRUE(ids[0].count(id)) << id;
    EXPECT_EQ(ids[1], ids[0]) << "German";
    EXPECT_EQ(ids[2], ids[0]) << "French";
}

TEST_P(DemoScenes, AtlasFramesLieOnTheirPagesWithTransparentBorders) {
    int atlases = 0;
    for (const auto& entry : fs::directory_iterator(Stage(GetParam()) + "/gfx")) {
        if (entry.path().extension() != ".xml") continue;
        tinyxml2::XMLDocument doc;
        if (doc.LoadFile(entry.path().c_str()) != tinyxml2::XML_SUCCESS ||
            !doc.FirstChildElement("frametexture"))
            continue;
        int frames = 0;
        // Some frames are dim on purpose (a firefly's faintest flicker).
        ExpectFramesApart(entry.path().string(), frames, 100);
        EXPECT_GT(frames, 0) << entry.path();
        ++atlases;
    }
    EXPECT_GT(atlases, 0);
}

// Users run the archive: everything staged is in it.
TEST_P(DemoScenes, ArchiveHoldsTheWholeScene) {
    ScopedEnv xdg("XDG_DATA_HOME", "/nonexistent-quovix-test");
    const std::string program = std::string(QV_BINARY_DIR "/app/") + GetParam().gameDir;
    ASSERT_FALSE(fs::exists(program + "/assets/config.json")) << "only the archive ships";
    qV_FileManager files;
    files.Mount(program);
    int entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Stage(GetParam()))) {
        if (!entry.is_regular_file()) continue;
        const std::string name = "assets/" + fs::relative(entry.path(), Stage(GetParam())).generic_string();
        std::vector<uint8_t> bytes;
        ASSERT_EQ(files.ReadFile(name, bytes), 0) << name;
        EXPECT_EQ(bytes.size(), entry.file_size()) << name;
        ++entries;
    }
    EXPECT_GT(entries, 10);
}

// Each scene starts, logs nothing amiss, and plays the subsystems it is
// made of (counted by the engine, "--profile").
TEST_P(DemoScenes, StartsAndPlaysWhatItIsMadeOf) {
    const SaverSandbox sandbox;
    const SaverRun run = sandbox.Run(
        std::string("--game-dir '" QV_BINARY_DIR "/app/") + GetParam().gameDir +
        "' --headless --seed 1 --size 320x180 --fixed-dt 0.1 --unpaced --frames 100 --profile --log-stderr");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(GetParam().startLine), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m,
                                  std::regex("(\\d+) playing, (\\d+) particle systems, (\\d+) particles\n"
                                             "drawn: (\\d+) pictures, (\\d+) triangles")))
        << run.output;
    const int playing = std::stoi(m[1]), systems = std::stoi(m[2]), particles = std::stoi(m[3]),
              triangles = std::stoi(m[5]);
    const std::string scene = GetParam().name;
    if (scene == "evening") {
        EXPECT_EQ(playing, 2) << "the firefly's frames and the moth's flash-style animation";
        EXPECT_EQ(systems, 0);
    } else if (scene == "harbour") {
        EXPECT_EQ(playing, 3) << "the clouds' video, the sea's grid and the boat's complex animation";
        EXPECT_EQ(systems, 3) << "glints and lanterns (from .prst) and the boat's lamp (in its .anm)";
        EXPECT_GT(particles, 20);
        EXPECT_GT(triangles, 200) << "the sea's grid and the particles";
    } else {
        EXPECT_EQ(playing, 2) << "the candle's frames and the lanterns' complex animation";
        EXPECT_EQ(systems, 3) << "far and near snow (legacy engine) and the chimney's smoke (from XML)";
        EXPECT_GT(particles, 100);
    }
}

// Drawn again only where it changed, each scene's picture after a few
// seconds is, byte for byte, the one drawn with every frame in full. The
// clock in the corner shows the minute: runs that straddle a minute's
// change are made again.
TEST_P(DemoScenes, PartialRedrawDrawsWhatFullFramesDraw) {
    const SaverSandbox sandbox;
    auto minute = [] { return std::time(nullptr) / 60; };
    auto run = [&](const std::string& file, const std::string& extra, RgbaPicture& picture) {
        const std::string path = sandbox.RuntimeFolder() + "/" + file;
        const SaverRun r =
            sandbox.Run(std::string("--game-dir '" QV_BINARY_DIR "/app/") + GetParam().gameDir +
                        "' --headless --seed 1 --size 1280x720 --fixed-dt 0.1 --unpaced --frames 90 "
                        "--profile --screenshot '" +
                        path + "' " + extra);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(ReadPngFile(path, picture)) << r.output;
        return r.output;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto started = minute();
        RgbaPicture partial, full;
        const std::string output = run("partial.png", "--partial-redraw", partial);
        run("full.png", "", full);
        if (minute() != started) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(output, m, std::regex("redrawn +([0-9.]+) %"))) << output;
        EXPECT_LT(std::stod(m[1]), 100.0) << "frames drawn only in part";
        ASSERT_EQ(partial.width, full.width);
        ASSERT_EQ(partial.height, full.height);
        // The very same picture: a pixel a partial frame missed or drew
        // otherwise keeps its difference from then on.
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < partial.rgba.size(); i += 4)
            if (std::memcmp(&partial.rgba[i], &full.rgba[i], 4) != 0 && differing++ == 0) first = i / 4;
        EXPECT_EQ(differing, 0u) << "pixels differ, the first at (" << first % static_cast<size_t>(full.width)
                                 << ", " << first / static_cast<size_t>(full.width) << ")";
        return;
    }
    ADD_FAILURE() << "every attempt straddled a minute";
}

// The backgrounds stop where what is drawn over them (the harbour's sea,
// the snowfall's opaque snow) covers the rest: on screens of every shape,
// and as the sea rides its swell, no pixel is left at the clear colour.
TEST_P(DemoScenes, BackgroundsLeaveNoPixelUncovered) {
    const SaverSandbox sandbox;
    const struct {
        const char* size;
        const char* frames;
    } shots[] = {{"640x360", "13"}, {"640x512", "41"}, {"800x300", "27"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(std::string(shot.size) + ", frame " + shot.frames);
        const std::string path = sandbox.RuntimeFolder() + "/cover.png";
        const SaverRun r =
            sandbox.Run(std::string("--game-dir '" QV_BINARY_DIR "/app/") + GetParam().gameDir +
                        "' --headless --seed 1 --fixed-dt 0.1 --unpaced --size " + shot.size + " --frames " +
                        shot.frames + " --screenshot '" + path + "'");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        RgbaPicture picture;
        ASSERT_TRUE(ReadPngFile(path, picture)) << r.output;
        size_t black = 0;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            black += picture.rgba[i] == 0 && picture.rgba[i + 1] == 0 && picture.rgba[i + 2] == 0;
        EXPECT_EQ(black, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, DemoScenes,
                         ::testing::Values(Scene{"evening", "", "[scr] evening sky started"},
                                           Scene{"harbour", "scenes/harbour", "[scr] harbour lights started"},
                                           Scene{"snowfall", "scenes/snowfall", "[scr] snowfall started"}),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

const std::string kHarbour = QV_BINARY_DIR "/demo/harbour/stage";

// The boat and the harbour's particle systems are shipped in the binary
// form qvtool compiled; the engine reads them whole.
TEST(DemoHarbour, CompiledResourcesReadBack) {
    qV_ComplexAnimRes boat;
    {
        qV_ByteBuffer buffer(ReadBytes(kHarbour + "/assets/gfx/boat.anm"));
        qV_ByteReader reader(buffer);
        std::string kind;
        ASSERT_TRUE(reader.ReadTaggedString(kind));
        EXPECT_EQ(kind, "complex");
        ASSERT_TRUE(boat.LoadBinary(reader));
    }
    ASSERT_NE(boat.FindFunction("rock"), nullptr);
    EXPECT_TRUE(boat.FindFunction("rock")->loop);
    EXPECT_EQ(boat.textTags.count("boat_name"), 1u);
    bool lamp = false, grid = false;
    for (const auto& [id, object] : boat.FindFunction("rock")->objects)
        for (const SAnimLine& track : object.tracks)
            grid = grid || (track.channel == Channel_Grid && !track.triangles.empty());
    for (const SAnimObject& o : boat.objects)
        for (const SAnimObject& child : o.children)
            lamp = lamp || (child.hasParticles && !child.particles.bytes.empty());
    EXPECT_TRUE(lamp) << "the lamp's particle system is embedded";
    EXPECT_TRUE(grid) << "the pennant's grid";

    for (const char* name : {"lanterns", "glitter"}) {
        qV_ByteBuffer buffer(ReadBytes(kHarbour + "/assets/gfx/" + name + ".prst"));
        qV_ByteReader reader(buffer);
        std::string kind;
        ASSERT_TRUE(reader.ReadTaggedString(kind)) << name;
        EXPECT_EQ(kind, "rnd");
        qV_PartSysImpl_Rnd system(nullptr, false);
        ASSERT_TRUE(system.LoadBinary(reader)) << name;
        EXPECT_GE(system.emitters.size(), 2u) << name;
        if (std::string(name) == "lanterns") {
            ASSERT_EQ(system.emitters[0]->links.size(), 1u) << "the lanterns' halos start by emit link";
            EXPECT_EQ(system.FindTarget(*system.emitters[0]->links[0]), system.emitters[1].get());
        }
    }
}

// The clouds: a video with its alpha file that loops without a seam.
TEST(DemoHarbour, CloudsVideoLoopsWithItsAlpha) {
    qV_FileManager files;
    files.Mount(kHarbour);
    qV_Engine().fileManager = &files;
    qV_VideoImpl_Ogg video("clouds");
    ASSERT_TRUE(video.Open("assets/video/clouds"));
    EXPECT_TRUE(video.HasAlpha());
    EXPECT_FLOAT_EQ(video.GetFPS(), 10.0f);
    const size_t size = static_cast<size_t>(video.GetWidth()) * video.GetHeight() * 4;
    std::vector<std::vector<uint8_t>> frames;
    while (video.DecodeFrame()) {
        frames.emplace_back(size);
        video.GetFrameRGBA(frames.back().data());
    }
    qV_Engine().fileManager = nullptr;
    ASSERT_EQ(frames.size(), 480u);
    // Alpha: clear sky and clouds both.
    int clear = 0, cloud = 0;
    for (size_t i = 3; i < size; i += 4) {
        clear += frames[0][i] < 10;
        cloud += frames[0][i] > 100;
    }
    EXPECT_GT(clear, static_cast<int>(size / 4 / 10));
    EXPECT_GT(cloud, static_cast<int>(size / 4 / 40));
    // What shows (colour times alpha, and alpha): from the last frame to the
    // first it changes by less than a level and a half on average (the
    // codec's own noise), while over the loop the clouds change by far more.
    const auto shown = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double sum = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t alpha = i - i % 4 + 3;
            sum += i == alpha ? std::abs(a[i] - b[i]) : std::abs(a[i] * a[alpha] - b[i] * b[alpha]) / 255.0;
        }
        return sum / static_cast<double>(size);
    };
    EXPECT_LT(shown(frames.back(), frames.front()), 1.5);
    EXPECT_GT(shown(frames[frames.size() / 2], frames.front()), 5.0);
}

// Every sample of a staged sound, as floats.
std::vector<float> Decode(const std::string& path) {
    std::vector<float> out;
    auto stream = std::make_shared<qV_InFileStream>(qV_FilePtr(std::fopen(path.c_str(), "rb")));
    qV_OggDecoder decoder;
    if (!decoder.Open(stream, fs::file_size(path))) return out;
    std::vector<char> pcm(8192);
    while (size_t got = decoder.Read(pcm.data(), pcm.size()))
        for (size_t i = 0; i + 1 < got; i += 2)
            out.push_back(static_cast<float>(static_cast<int16_t>((pcm[i] & 0xFF) | (pcm[i + 1] << 8))) /
                          32768.0f);
    return out;
}

// The new scenes' sounds: quiet, loops without a seam, single sounds that
// die away. (The evening's: DemoSoundTest.)
TEST(DemoSceneSounds, QuietLoopingWithoutASeamOrDyingAway) {
    struct Sound {
        const char* file;
        bool loops;
    };
    const Sound sounds[] = {
        {"harbour/stage/assets/sounds/sea", true},       {"harbour/stage/assets/sounds/pad", true},
        {"harbour/stage/assets/sounds/bell", false},     {"snowfall/stage/assets/sounds/wind", true},
        {"snowfall/stage/assets/sounds/musicbox", true}, {"snowfall/stage/assets/sounds/gust", false}};
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.file);
        const std::vector<float> samples = Decode(std::string(QV_BINARY_DIR "/demo/") + s.file + ".ogg");
        ASSERT_GT(samples.size(), 22050u);
        float peak = 0, largestStep = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
            if (i > 0) largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
        }
        EXPECT_GT(peak, 0.02f) << "audible";
        EXPECT_LT(peak, 0.5f) << "and quiet";
        if (s.loops) {
            EXPECT_LE(std::fabs(samples.front() - samples.back()), largestStep * 1.5f);
        } else {
            float tail = 0;
            for (size_t i = samples.size() - 2205; i < samples.size(); ++i)
                tail = std::max(tail, std::fabs(samples[i]));
            EXPECT_LT(tail, 0.02f) << "dies away";
        }
    }
}

} // namespace
