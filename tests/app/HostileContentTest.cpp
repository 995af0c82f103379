// Game folders whose content is small on disk and huge once read, parsed or
// decoded, or that make loading work without end: each runs through the real
// program under an address-space limit and must end on its own (exit 0 or
// 1, no signal) within the bounds of the hostile-run harness, with the one
// log line that says what was refused.

#include "engine/text/qV_FontCipher.h"
#include "fs/ArchiveMakers.h"
#include "qvvideo_theora.h"
#include "support/HostileRun.h"
#include "support/SaverProgram.h"
#include "support/TestImages.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The limits every case runs with: the script time limit is not what these
// cases test, and loading them in a sanitizer build on a busy machine takes
// seconds, so the user's limit is 30 s (the harness allows that plus 10 s).
// Some cases lower the content budget, as a game's own configuration may.
constexpr int kScriptSeconds = 30;

std::string Config(const std::string& extra = "") {
    return R"({ "Quovix": { "publisherName": "Tests")" + extra + " } }\n";
}

// The entry module: Start runs `body` and says when it is done.
void WriteStart(const SaverSandbox& sandbox, const std::string& body) {
    sandbox.Game().Write("assets/scr/mod_scr.lua", "-- name=scr\n"
                                                   "function public.Start()\n" +
                                                       body +
                                                       "\n  qv.dbg.Trace('start done')\n"
                                                       "end\n");
}

// A file of `bytes` zeros that takes no disk space.
void WriteSparse(const SaverSandbox& sandbox, const std::string& path, uint64_t bytes) {
    const fs::path file = sandbox.Game().Write(path, "");
    fs::resize_file(file, bytes);
}

void Pack(const SaverSandbox& sandbox, const ArchiveFiles& files) {
    ASSERT_TRUE(MakeArchiveWithPackTool(sandbox.Game().Path() / "assets/data.pck", files));
}

std::string Repeat(const std::string& unit, size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Lua that makes an object of `type` named by the Lua expression `name`,
// with the resource `res` and more parameters, under the root.
std::string MakeObject(const std::string& name, const std::string& type, const std::string& res,
                       const std::string& more = "") {
    return "qv.obj.Create(" + name + ", '" + type + "'); qv.obj.Set(" + name + ", {res = '" + res + "'" +
           more + "}); qv.obj.Attach(" + name + ", 'qv_origin')\n";
}

void WriteVideo(const SaverSandbox& sandbox, const std::string& path, int side, int frames) {
    QvVideoOptions options;
    options.width = options.height = side;
    options.frames = frames;
    const std::vector<uint8_t> video = QvEncodeTheora(options);
    sandbox.Game().Write(path, std::string(video.begin(), video.end()));
}

// DejaVu Sans enciphered as the game's font "assets/fonts/sans".
void WriteFont(const SaverSandbox& sandbox) {
    const std::vector<uint8_t> face =
        qV_FontCipher::Encipher(ReadFileBytes(std::string(kDejaVuDir) + "DejaVuSans.ttf"));
    sandbox.Game().Write("assets/fonts/sans.qvfnt", std::string(face.begin(), face.end()));
}

struct HostileCase {
    const char* name;
    std::function<void(const SaverSandbox&)> make;
    const char* line;           // what the run must log
    const char* arguments = ""; // the user's own options, beyond the run's
};

const HostileCase kCases[] = {
    {"SparseModuleCode",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         WriteSparse(s, "assets/scr/mod_scr.lua", uint64_t{8} << 30);
     },
     "Error: assets/scr/mod_scr.lua is 8589934592 bytes, more than a game file may have (268435456); "
     "refused."},
    {"SparseConfiguration",
     [](const SaverSandbox& s) {
         WriteSparse(s, "assets/config.json", uint64_t{8} << 30);
         WriteStart(s, "");
     },
     "Error: assets/config.json is 8589934592 bytes, more than a configuration may have (1048576); "
     "refused."},
    {"OversizedDeveloperOverlay",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config(R"(, "dev": { "config": "assets/dev" })"));
         WriteSparse(s, "assets/dev.json", uint64_t{200} << 20);
         WriteStart(s, "");
     },
     "Error: assets/dev.json is 209715200 bytes, more than a configuration may have (1048576); refused."},
    // Compiling holds the code several times over: 250 MB of code is
    // refused before the compiler sees it.
    {"ModuleCodeWhoseCompileDoesNotFit",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         WriteSparse(s, "assets/scr/mod_scr.lua", uint64_t{250} << 20);
     },
     "Error: module assets/scr/mod_scr.lua needs 1000 MB, more than the"},
    // The game asks for a terabyte of content memory; the user allows
    // 300 MB, which one decoded 8192 x 8192 picture mostly fills.
    {"ConfigRaisesTheBudgetForTenLargePictures",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config(R"(, "contentMemoryLimit": 1048576)"));
         const std::vector<uint8_t> png = TestImages::BlankRgbaPng(8192, 8192);
         std::string body;
         for (int i = 0; i < 10; ++i) {
             s.Game().Write("assets/gfx/big" + std::to_string(i) + ".png",
                            std::string(png.begin(), png.end()));
             body += MakeObject("'s" + std::to_string(i) + "'", "spr", "assets/gfx/big" + std::to_string(i));
         }
         WriteStart(s, body);
     },
     "MB left of the content memory budget (\"Quovix.contentMemoryLimit\", 300 MB); refused.",
     "--content-memory-limit 300M"},
    // A small archive whose module XML parses into gigabytes of nodes.
    {"ArchivedModuleXmlOfMillionsOfElements",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config(R"(, "contentMemoryLimit": 64)"));
         WriteStart(s, "");
         Pack(s, {{"assets/scr/mod_scr.xml", "<module name=\"scr\"><objs><obj>" + Repeat("<a/>", 1u << 20) +
                                                 "</obj></objs></module>"}});
     },
     "Error: module assets/scr/mod_scr.xml needs 245 MB, more than the"},
    // Subtitles of nothing but line feeds: read a line at a time.
    {"ArchivedSubtitlesOfLineFeeds",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         WriteVideo(s, "assets/vid/clip.ogg", 32, 4);
         Pack(s, {{"assets/vid/clip.srt", std::string(size_t{40} << 20, '\n')}});
         WriteStart(s, MakeObject("'v'", "video", "assets/vid/clip") + "qv.obj.vid.Play('v')");
     },
     "start done"},
    // Every video object would hold decoder buffers and frames of 4096 x
    // 4096 pixels; the budget takes the first.
    {"SeventeenVideosOf4096Squared",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         WriteVideo(s, "assets/vid/big.ogg", 4096, 2);
         WriteStart(s, "for i = 1, 17 do local n = 'v' .. i\n" + MakeObject("n", "video", "assets/vid/big") +
                           "end");
     },
     "Error: the frames of video v2 needs 80 MB, more than the"},
    {"TwentyEightTextsOf4096Squared",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config(R"(, "contentMemoryLimit": 160)"));
         WriteFont(s);
         WriteStart(s, "for i = 1, 28 do local n = 't' .. i\n" +
                           MakeObject("n", "text", "assets/fonts/sans",
                                      ", disprawtext = 1, fontsize = 400, text = i .. "
                                      "string.rep('WWWWWWWWWWW\\n', 11)") +
                           "end");
     },
     "Error: a text of 4096 x 4096 pixels needs 128 MB, more than the"},
    // Atlases each naming the next as their page: the chain stops at the
    // depth cap instead of the stack.
    {"ThirtyThousandChainedAtlases",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         ArchiveFiles atlases;
         for (int i = 0; i < 30000; ++i)
             atlases.push_back({"assets/gfx/a" + std::to_string(i) + ".xml",
                                "<frametexture><frame texture=\"a" + std::to_string(i + 1) +
                                    "\" widht=\"2\" height=\"2\"/></frametexture>"});
         Pack(s, atlases);
         WriteStart(s, MakeObject("'s'", "spr", "assets/gfx/a0"));
     },
     "levels deep (atlases naming atlases as pages)"},
    // Twenty thousand frames naming one page whose 5 MB description breaks
    // at its end: read once, not once a frame.
    {"AtlasOfTwentyThousandFramesOnABrokenPage",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         Pack(s, {{"assets/gfx/sheet.xml",
                   "<frametexture>" + Repeat("<frame texture=\"page\" widht=\"2\" height=\"2\"/>", 20000) +
                       "</frametexture>"},
                  {"assets/gfx/page.xml",
                   "<frametexture>" + Repeat("<frame widht=\"2\" height=\"2\"/>", 170000) + "<broken"}});
         WriteStart(s, MakeObject("'s'", "spr", "assets/gfx/sheet"));
     },
     "start done"},
    // Six curves of 50,000 keys, all at time 0: the keys of a particle are
    // found by binary search.
    {"EmitterOfSixFiftyThousandKeyCurves",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         const std::string keys = Repeat("<p t=\"0\" v=\"1\"/>", 50000);
         std::string curves;
         for (const char* curve : {"speed_x", "speed_y", "scale_x", "scale_y", "alpha", "angle"})
             curves += std::string("<") + curve + ">" + keys + "</" + curve + ">";
         Pack(s, {{"assets/ps/many.xml", "<ps type=\"rnd\" ver=\"1.3\"><emit name=\"e\" playing=\"1\" "
                                         "loop=\"1\" lifetime=\"1\"><part_count><p t=\"0\" v=\"20000\"/>"
                                         "</part_count><part_lifetime><p t=\"0\" v=\"5\"/></part_lifetime>"
                                         "<particles>" +
                                             curves + "</particles></emit></ps>"}});
         WriteStart(s, MakeObject("'p'", "partsys", "assets/ps/many"));
     },
     "start done"},
    {"TextOfFourHundredThousandOpenings",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         WriteFont(s);
         WriteStart(
             s,
             MakeObject("'t'", "text", "assets/fonts/sans",
                        ", disprawtext = 1, fontsize = 8, maxwidth = 1000, text = string.rep('<', 400000)"));
     },
     "start done"},
    // Fifty thousand objects, each animated by the function: loading and
    // starting it is linear in the objects.
    {"ComplexAnimationOfFiftyThousandObjects",
     [](const SaverSandbox& s) {
         s.Game().Write("assets/config.json", Config());
         std::string objects, animated;
         for (int i = 0; i < 50000; ++i) {
             const std::string name = "o" + std::to_string(i);
             objects += "<obj name=\"" + name + "\" res=\"none\"/>";
             animated += "<obj name=\"" + name +
                         "\"><anim tp=\"alpha\"><fr t=\"0\" v=\"255\"/>"
                         "<fr t=\"1\" v=\"0\"/></anim></obj>";
         }
         Pack(s, {{"assets/anim/crowd.xml", "<animation type=\"complex\"><objs>" + objects +
                                                "</objs><funcs><func name=\"go\" loop=\"1\">" + animated +
                                                "</func></funcs></animation>"}});
         WriteStart(s, MakeObject("'a'", "anim", "assets/anim/crowd") + "qv.obj.anim.Play('a', 'go')");
     },
     "start done"},
};

class HostileContent : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileContent, EndsWithinTheHarnessBoundsAfterOneLine) {
    const HostileCase& c = GetParam();
    const SaverSandbox sandbox;
    c.make(sandbox);
    if (HasFatalFailure()) return;
    const int slack = UnderSanitizers() ? 8 : 1;
    HostileLimits limits;
    limits.wallMs = (kScriptSeconds + 10) * 1000;
    const std::string arguments =
        "--headless --log-stderr --script-time-limit " + std::to_string(kScriptSeconds) + " " + c.arguments;
    const HostileOutcome outcome = RunHostile(sandbox, arguments + " --frames 10", limits);
    const SaverRun& run = outcome.run;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.output;
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_FALSE(run.timedOut);
    EXPECT_LT(run.peakRssKb, limits.peakRssKb) << run.output;
    EXPECT_LT(outcome.wallMs, limits.wallMs * slack) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("out of memory"), std::string::npos) << run.output;

    // The same folder, ended by a daemon's SIGTERM while it runs: gone at
    // once, without the watchdog's forced exit.
    const HostileStop stop = StopHostile(sandbox, arguments, limits);
    EXPECT_EQ(stop.exitCode, 0) << stop.output;
    EXPECT_EQ(stop.signal, 0);
    EXPECT_LT(stop.stopMs, limits.sigtermExitMs * slack) << stop.output;
    EXPECT_LT(stop.peakRssKb, limits.peakRssKb) << stop.output;
    EXPECT_NE(stop.output.find("quitting on a termination signal"), std::string::npos) << stop.output;
    EXPECT_EQ(stop.output.find("leaving at once"), std::string::npos) << stop.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileContent, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
