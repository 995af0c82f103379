// The benchmark scenes of bench/scenes/ (which scripts/compare-love.sh runs
// against LÖVE) stay valid game folders: staged by their script, each runs a
// few frames in the real program, draws what it should and moves or stands
// still as it should.

#include "support/PngRead.h"
#include "support/SaverProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct SceneCase {
    const char* scene;
    // Share of the picture lit after three frames, at least and at most.
    double minLit, maxLit;
    bool moves;
};

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.scene;
}

class BenchScenesTest : public ::testing::TestWithParam<SceneCase> {
  protected:
    static void SetUpTestSuite() {
        staged_ = std::make_unique<TempFolder>();
        // The text scene's font is enciphered by the built qvtool.
        stageRun_ = RunCommand("'" QV_SOURCE_DIR "/scripts/stage-bench-scenes.sh' '" +
                                   staged_->Path().string() + "' '" QV_BINARY_DIR "/tools/qvtool/qvtool'",
                               60000);
    }
    static void TearDownTestSuite() { staged_.reset(); }

    // Runs the scene for `frames` frames of 0.1 s at scale 1 (1024 x 768,
    // so every sprite covers whole pixels) and reads the last frame; the
    // same random sequence every time.
    static SaverRun RunScene(const SaverSandbox& sandbox, const std::string& scene, int frames,
                             RgbaPicture& picture) {
        const std::string shot = sandbox.GamePath() + "/" + scene + std::to_string(frames) + ".png";
        SaverRun run =
            // Sanitizer builds on a busy machine take longer than the default
            // script time limit to lay out the grid; only the user raises it.
            sandbox.Run("--headless --seed 1 --size 1024x768 --fixed-dt 0.1 --log-stderr "
                        "--script-time-limit 120 --frames " +
                        std::to_string(frames) + " --game-dir '" + (staged_->Path() / scene).string() +
                        "' --screenshot '" + shot + "'");
        if (!ReadPngFile(shot, picture)) picture = RgbaPicture{};
        return run;
    }

    static std::unique_ptr<TempFolder> staged_;
    static SaverRun stageRun_;
};

std::unique_ptr<TempFolder> BenchScenesTest::staged_;
SaverRun BenchScenesTest::stageRun_;

// Share of pixels that are clearly lit.
double LitShare(const RgbaPicture& picture) {
    size_t lit = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        if (std::max({picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]}) > 40) ++lit;
    return picture.rgba.empty() ? 0.0
                                : static_cast<double>(lit) * 4 / static_cast<double>(picture.rgba.size());
}

TEST_P(BenchScenesTest, RunsDrawsAndMovesAsItShould) {
    const SceneCase& c = GetParam();
    ASSERT_EQ(stageRun_.exitCode, 0) << stageRun_.output;
    const SaverSandbox sandbox;
    RgbaPicture early, late;
    const SaverRun run = RunScene(sandbox, c.scene, 3, early);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("[bench] ") + c.scene), std::string::npos) << run.output;
    // The start-up measurement waits for this line.
    EXPECT_NE(run.output.find("[bench] first frame"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    ASSERT_EQ(early.width, 1024) << run.output;
    ASSERT_EQ(early.height, 768);

    // 10,000 sprites of 2 x 2 pixels light about 5% of the picture, 100
    // short numbers about 3%; the
    // empty scene lights nothing; the fountains have shot their first
    // particles (0.3 s of 5,000 a second), the half-size ones lighting
    // less than half as much.
    const double share = LitShare(early);
    EXPECT_GE(share, c.minLit);
    EXPECT_LE(share, c.maxLit);

    // Three frames later the animated scene has moved on; the others look
    // exactly the same.
    ASSERT_EQ(RunScene(sandbox, c.scene, 6, late).exitCode, 0);
    ASSERT_EQ(late.rgba.size(), early.rgba.size());
    EXPECT_EQ(late.rgba != early.rgba, c.moves);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BenchScenesTest,
                         ::testing::Values(SceneCase{"animated", 0.03, 0.08, true},
                                           SceneCase{"static", 0.03, 0.08, false},
                                           SceneCase{"empty", 0.0, 0.0, false},
                                           SceneCase{"text", 0.01, 0.06, true},
                                           SceneCase{"particles", 0.002, 0.006, true},
                                           SceneCase{"particles_half", 0.0008, 0.0025, true}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.scene; });

} // namespace
