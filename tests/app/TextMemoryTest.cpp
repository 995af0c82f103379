// The real program showing texts that change every frame, as counters and
// clocks do: what it keeps of texts nobody shows any more stays bounded
// although the game never clears the resource hub.

#include "engine/text/qV_FontCipher.h"
#include "support/HostileRun.h"
#include "support/PngRead.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 100 counters, each showing a new number every frame.
void WriteCountersGame(const SaverSandbox& sandbox) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<uint8_t> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    const std::vector<uint8_t> file = qV_FontCipher::Encipher(font);
    sandbox.Game().Write("assets/fonts/sans.qvfnt", std::string(file.begin(), file.end()));
    sandbox.Game().Write("assets/config.json", R"({ "Quovix": { "publisherName": "Tests" } })"
                                               "\n");
    sandbox.Game().Write(
        "assets/scr/mod_scr.xml",
        R"(<module name="scr"><objs><obj name="scr_module"><obj name="scr_root"/></obj></objs></module>)"
        "\n");
    sandbox.Game().Write("assets/scr/mod_scr.lua", R"(-- name=scr
local frame = 0
function public.Tick()
    frame = frame + 1
    for i = 0, 99 do
        qv.obj.Set("counter_" .. i, { text = tostring(frame * 100 + i) })
    end
end
function public.Start()
    for i = 0, 99 do
        local name = "counter_" .. i
        qv.obj.Create(name, "text")
        qv.obj.Set(name, { res = "assets/fonts/sans", disprawtext = true, text = "0", fontsize = 20,
                           pos_x = 60 + (i % 10) * 100, pos_y = 40 + (i // 10) * 70 })
        qv.obj.Attach(name, "scr_root")
    end
    -- A one-key looping animation calls back every frame.
    qv.obj.Animate("scr_root", "alp", 1, 1, public.Tick, { 0, 0, 1 })
    qv.dbg.Trace("counters counting")
end
)");
}

// Runs the game as fast as it goes; the picture of the last frame is read
// into `shot`.
SaverRun RunCounters(const SaverSandbox& sandbox, int frames, RgbaPicture& shot) {
    const std::string file = sandbox.GamePath() + "/last" + std::to_string(frames) + ".png";
    SaverRun run = sandbox.Run("--game-dir '" + sandbox.GamePath() +
                                   "' --headless --seed 1 --fixed-dt 0.016 --delay 0 --log-stderr --frames " +
                                   std::to_string(frames) + " --screenshot '" + file + "'",
                               "", 600000);
    if (!ReadPngFile(file, shot)) shot = RgbaPicture{};
    return run;
}

// Whether the picture shows something: the counters are drawn.
bool AnythingLit(const RgbaPicture& picture) {
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        if (picture.rgba[i] > 128) return true;
    return false;
}

TEST(TextMemoryTest, CountersChangingEveryFrameStayWithinABound) {
    // Sanitizers keep freed memory in quarantine: resident sets there say
    // nothing about what the program keeps.
    if (UnderSanitizers()) GTEST_SKIP() << "peak memory is not comparable under sanitizers";
    const SaverSandbox sandbox;
    WriteCountersGame(sandbox);
    RgbaPicture shot;
    const SaverRun shortRun = RunCounters(sandbox, 300, shot);
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.output;
    ASSERT_NE(shortRun.output.find("counters counting"), std::string::npos) << shortRun.output;
    EXPECT_EQ(shortRun.output.find("Error"), std::string::npos) << shortRun.output;
    EXPECT_TRUE(AnythingLit(shot)) << "the counters are not drawn";
    const SaverRun longRun = RunCounters(sandbox, 1800, shot);
    ASSERT_EQ(longRun.exitCode, 0) << longRun.output;
    ASSERT_NE(longRun.output.find("1800 frames run"), std::string::npos) << longRun.output;
    EXPECT_EQ(longRun.output.find("Error"), std::string::npos) << longRun.output;
    EXPECT_TRUE(AnythingLit(shot)) << "the counters are not drawn";
    // Without a bound each frame kept 1.5 MB: 1,500 more frames, 2 GB more.
    EXPECT_LT(longRun.peakRssKb - shortRun.peakRssKb, 50L * 1024)
        << "300 frames: " << shortRun.peakRssKb << " kB, 1800 frames: " << longRun.peakRssKb << " kB";
}

} // namespace
