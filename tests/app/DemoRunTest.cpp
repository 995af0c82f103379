// The real program running game modules headless: the demo's picture, a
// module that quits through a synthetic key press, a module that fails.

#include "support/SaverProgram.h"

#include "support/PngRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Largest mean difference per channel allowed in any tile of the demo's
// picture against its reference: a missing light or a few petals exceed it,
// rounding differences between GL drivers stay below.
constexpr double kTileTolerance = 2.0;

// The demo next to the program: 120 frames of 1/60 s, then the picture. The
// reference was drawn with the generator's initial sequence, seed 1.
TEST(DemoRunTest, DemoDrawsItsSceneLikeTheReference) {
    const SaverSandbox sandbox;
    const std::string shot = sandbox.GamePath() + "/demo.png";
    const SaverRun run =
        sandbox.Run("--headless --seed 1 --size 683x384 --frames 120 --fixed-dt 0.0166667 --screenshot '" +
                    shot + "' --log-stderr");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[scr] evening sky started"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Handle_Script_Error"), std::string::npos) << run.output;

    RgbaPicture picture, reference;
    ASSERT_TRUE(ReadPngFile(shot, picture)) << run.output;
    ASSERT_TRUE(ReadPngFile(QV_SOURCE_DIR "/tests/app/reference/demo_120.png", reference));
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);

    // Not blank: the sky's gradient and the lights give many distinct colours.
    EXPECT_GT(DistinctColours(picture), 40);

    // Like the reference everywhere, tile by tile.
    const TileDifference difference = WorstTileDifference(picture, reference);
    EXPECT_LT(difference.worst, kTileTolerance)
        << "mean difference per channel in the tile at " << difference.x << ", " << difference.y;
}

// A game of our own making in a temp folder.
class ModuleRunTest : public ::testing::Test {
  protected:
    void WriteModule(const std::string& lua) {
        sandbox.Game().Write(
            "assets/scr/mod_scr.xml",
            "<module name=\"scr\"><objs><obj name=\"m\"><obj name=\"scr_root\"/></obj></objs></module>");
        sandbox.Game().Write("assets/scr/mod_scr.lua", lua);
    }
    SaverRun Run(const std::string& extra) {
        return sandbox.Run("--game-dir '" + sandbox.GamePath() + "' --headless --log-stderr " + extra);
    }
    SaverSandbox sandbox;
};

TEST_F(ModuleRunTest, KeyPressAfterTheGracePeriodEndsTheSaver) {
    // A timer fires a key press one second in; the saver must end then,
    // long before the frame limit.
    WriteModule(R"(-- name=scr
function public.Start()
    qv.obj.Create("key_timer", "timer")
    qv.obj.Set("key_timer", { time = 1.0, playing = true, endtrig = function()
        qv.dbg.Trace("firing a key")
        qv.dbg.FireInputEvent(10, 10, 0, 65)
    end })
    qv.obj.Attach("key_timer", "scr_root")
end
)");
    const SaverRun run = Run("--fixed-dt 0.05 --frames 2000");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("firing a key"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("frames run; quitting"), std::string::npos) << "the key, not the limit";
    EXPECT_EQ(run.output.find("Handle_Script_Error"), std::string::npos) << run.output;
}

TEST_F(ModuleRunTest, RuntimeErrorIsLoggedWithItsDumpAndTheSaverRunsOn) {
    WriteModule(R"(-- name=scr
function public.Start()
    qv.obj.Create("late", "timer")
    qv.obj.Set("late", { time = 0.2, playing = true, endtrig = function() qv.dbg.Trace("still running") end })
    qv.obj.Attach("late", "scr_root")
    local nothing = nil
    return nothing.field
end
)");
    const SaverRun run = Run("--fixed-dt 0.05 --frames 20");
    EXPECT_EQ(run.exitCode, 0);
    const size_t error = run.output.find("Handle_Script_Error sError = \n");
    ASSERT_NE(error, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("attempt to index a nil value", error), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("still running", error), std::string::npos) << run.output;
}

} // namespace

namespace {

// A relative screenshot name means the folder the user started the program
// in, not the game folder the program moves into.
TEST(DemoRunTest, RelativeScreenshotNameIsTheUsersFolder) {
    const SaverSandbox sandbox;
    const TempFolder userFolder;
    const std::string command = "cd '" + userFolder.Path().string() + "' && " + sandbox.Command() +
                                " --headless --size 64x48 --frames 2 --game-dir '" + sandbox.GamePath() +
                                "' --screenshot shot.png";
    const SaverRun run = RunCommand(command);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(userFolder.Path() / "shot.png"));
    EXPECT_FALSE(fs::exists(sandbox.Game().Path() / "shot.png"));
}

} // namespace
