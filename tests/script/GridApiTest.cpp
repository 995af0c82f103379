/*
 * Tests the qv.obj.grid script functions and the grid properties on grid objects. SetUp adds a
 * second texture to the hub and writes a three-frame grid resource at fps 10, so each frame lasts
 * 0.1 s. It then creates two grids sharing that resource, a grid with no resource and a sprite,
 * and checks that the first grid got a mesh. Tests step time with Frame and read state back
 * through qv.obj.Get and the grid's own frames, vertices and texture.
 */
#include "scene/GridTestSupport.h"
#include "scene/SceneScriptSupport.h"
#include "support/LogCapture.h"

namespace {

// The qv.obj.grid functions from Lua, over a hub that holds two textures
// and a game folder with one three-frame grid (fps 10, no loop).
class GridApi : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // The second texture that SetImage switches to.
        content.hub.Add("assets/g/other", other);
        std::vector<GridFrameText> frames;
        for (int f = 0; f < 3; ++f)
            frames.push_back({0, {{10.0f * f, 0, 0, 0}, {10.0f * f + 10, 0, 1, 0}, {10.0f * f, 10, 0, 1}}});
        content.Write(
            "assets/g/wave.xml",
            GridXml(R"(texture="tex" fps="10")", frames,
                    R"(<triangles><triangle vertex_0="0" vertex_1="1" vertex_2="2"/></triangles>)"));
        Run(R"lua(
            for _, n in ipairs({"gw", "gw2"}) do
                qv.obj.Create(n, "grid"); qv.obj.Set(n, {res = "assets/g/wave"}); qv.obj.Attach(n, "qv_origin")
            end
            qv.obj.Create("gnomesh", "grid"); qv.obj.Attach("gnomesh", "qv_origin")
            qv.obj.Create("gspr", "spr"); qv.obj.Attach("gspr", "qv_origin")
        )lua");
        ASSERT_TRUE(Grid("gw") && Grid("gw")->HasMesh());
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        // Storage is emptied too, because tests may detach an object there.
        scene->GetStorage()->DeleteChildren();
    }
    qV_Grid* Grid(const std::string& name) { return dynamic_cast<qV_Grid*>(FindObject(name)); }
    int FrameOf(const std::string& name) {
        return static_cast<int>(Number("qv.obj.Get('" + name + "').frame"));
    }

    GridServices content;
    std::shared_ptr<GridFakeTexture>& texture = content.texture;
    std::shared_ptr<GridFakeTexture> other = std::make_shared<GridFakeTexture>();
};

TEST_F(GridApi, PlayRunsToTheEndAndCallsItsCallbackWithTheSender) {
    Run(R"lua(ended = {}
              qv.obj.grid.Play("gw", function(t) table.insert(ended, t.sender) end))lua");
    EXPECT_TRUE(Truth("qv.obj.Get('gw').playing"));
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    // Frames 0 to 2 last 0.3 s, and without looping the fourth step leaves frame 2 showing and
    // ends playback.
    EXPECT_EQ(FrameOf("gw"), 2);
    EXPECT_FALSE(Truth("qv.obj.Get('gw').playing"));
    EXPECT_EQ(Text("table.concat(ended, ',')"), "gw");

    // A line of code as text is compiled; the alias is the same function.
    Run(R"lua(GridPlay("gw", "count = (count or 0) + 1"))lua");
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(Number("count"), 1);
    EXPECT_TRUE(Truth("GridPlay == qv.obj.grid.Play and GridSet == qv.obj.grid.Set and "
                      "GridSetImage == qv.obj.grid.SetImage and GridStop == qv.obj.grid.Stop and "
                      "GridPause == qv.obj.grid.Pause"));
}

TEST_F(GridApi, PauseWithOnePausesAndWithZeroResumes) {
    Run(R"lua(qv.obj.grid.Play("gw", nil))lua");
    Frame(0.1f);
    ASSERT_EQ(FrameOf("gw"), 1);
    // The pairs say whether the grid plays after Pause with that value: 1 and 2 pause it, while 0
    // and -3 resume it.
    const std::pair<const char*, bool> steps[] = {{"1", false}, {"2", false}, {"0", true}, {"-3", true}};
    for (const auto& [value, playing] : steps) {
        Run(std::string("qv.obj.grid.Pause('gw', ") + value + ")");
        EXPECT_EQ(Truth("qv.obj.Get('gw').playing"), playing) << value;
    }
    Run(R"lua(qv.obj.grid.Pause("gw", 1))lua");
    // Half a second while paused would pass the end if time counted, yet frame 1 stays.
    Frame(0.5f);
    EXPECT_EQ(FrameOf("gw"), 1) << "paused: the frame holds";
    Run(R"lua(qv.obj.grid.Pause("gw", 0))lua");
    Frame(0.1f);
    EXPECT_EQ(FrameOf("gw"), 2) << "resumed where it was";
    Run(R"lua(qv.obj.grid.Stop("gw"))lua");
    EXPECT_FALSE(Truth("qv.obj.Get('gw').playing"));
}

TEST_F(GridApi, SetMovesVerticesOfOneFrameOfOneGrid) {
    // The list alternates a vertex index with a table of keys. Index 9 is beyond the three
    // vertices and the trailing 1 has no table.
    Run(R"lua(qv.obj.grid.Set("gw", 1, {0, {pos_x = 3, pos_y = 4}, 2, {tu = 0.5, tv = 0.25}, 9, {pos_x = 99}, 1}))lua");
    const auto& frame = Grid("gw")->GetFrames()[1].vertices;
    EXPECT_FLOAT_EQ(frame[0].x, 3);
    EXPECT_FLOAT_EQ(frame[0].y, 4);
    EXPECT_FLOAT_EQ(frame[2].tu, 0.5f);
    EXPECT_FLOAT_EQ(frame[2].tv, 0.25f);
    EXPECT_FLOAT_EQ(frame[2].x, 10) << "keys not given stay";
    EXPECT_FLOAT_EQ(frame[1].x, 20) << "untouched vertex";
    // gw2 still reads 10 from the same resource, so each grid edits its own copy of the vertices.
    EXPECT_FLOAT_EQ(Grid("gw2")->GetFrames()[1].vertices[0].x, 10) << "the other grid of the same res";

    LogCapture log;
    Run(R"lua(qv.obj.grid.Set("gw", 5, {0, {pos_x = 1}})
              qv.obj.grid.Set("gw", 0, "nonsense"))lua");
    // Frame 5 is past the three frames, so the call does nothing and logs nothing.
    EXPECT_FLOAT_EQ(Grid("gw")->GetFrames()[0].vertices[0].x, 0) << "an out-of-range frame does nothing";
    // The single logged line comes from the "nonsense" argument alone.
    EXPECT_EQ(log.Lines().size(), 1u) << "a pair list that is no array is reported";
}

TEST_F(GridApi, SetImageShowsAFrameAndSwapsTheTexture) {
    Run(R"lua(qv.obj.grid.SetImage("gw", 2))lua");
    Frame(0.0f);
    EXPECT_EQ(FrameOf("gw"), 2);
    // Frame 2's vertex 0 sits at x 20.
    EXPECT_FLOAT_EQ(Grid("gw")->GetCurrentVertices()[0].x, 20);
    EXPECT_EQ(Grid("gw")->GetTexture(), texture);
    Run(R"lua(qv.obj.grid.SetImage("gw", nil, "assets/g/other"))lua");
    EXPECT_EQ(FrameOf("gw"), 2) << "no frame given: the frame stays";
    EXPECT_EQ(Grid("gw")->GetTexture(), other) << "loaded graphics load again with the new texture";
    // gw2 is detached first, so its graphics are not loaded when the texture changes.
    Run(R"lua(qv.obj.Detach("gw2"); qv.obj.grid.SetImage("gw2", 1, "assets/g/other"))lua");
    EXPECT_EQ(Grid("gw2")->GetTexture(), nullptr) << "unloaded graphics stay unloaded";
    EXPECT_EQ(Grid("gw2")->GetTexturePath(), "assets/g/other");
    EXPECT_EQ(Grid("gw2")->GetCurrentFrame(), 1);
}

// Only objects whose type name is "grid" and that have a mesh are touched;
// everything else is ignored without a word.
TEST_F(GridApi, OtherObjectsAndGridsWithoutMeshAreIgnored) {
    LogCapture log;
    Run(R"lua(
        for _, n in ipairs({"gspr", "gnomesh", "nobody"}) do
            qv.obj.grid.Play(n, "hit = true"); qv.obj.grid.Pause(n, 0); qv.obj.grid.Stop(n)
            qv.obj.grid.SetImage(n, 1, "assets/g/other"); qv.obj.grid.Set(n, 0, {0, {pos_x = 1}})
        end
        qv.obj.grid.Play(); qv.obj.grid.Set())lua");
    // A full second would finish any play that had started, but hit stays unset.
    Frame(1.0f);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    EXPECT_FALSE(Truth("hit"));
    EXPECT_FALSE(Grid("gnomesh")->IsPlaying());
    // The grid without a mesh takes no texture path from SetImage.
    EXPECT_EQ(Grid("gnomesh")->GetTexturePath(), "");
}

TEST_F(GridApi, PlayingAndEndTriggerProperties) {
    Run(R"lua(qv.obj.Set("gw", {endtrig = function(t) done = t.sender end, frame = 2, playing = true}))lua");
    // Right after a Set that gives frame = 2 together with playing = true, the frame reads 0.
    EXPECT_EQ(FrameOf("gw"), 0);
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    // Three steps of 0.1 s run frames 0 to 2 to the end, and the end trigger gets the sender gw.
    EXPECT_EQ(Text("done"), "gw");
    EXPECT_TRUE(Truth("type(qv.obj.Get('gw').endtrig) == 'function'"));
    Run(R"lua(qv.obj.Set("gw", {playing = true}); qv.obj.Set("gw", {playing = false}))lua");
    // After playing is switched on and then off, half a second leaves the frame at 0.
    Frame(0.5f);
    EXPECT_EQ(FrameOf("gw"), 0);
}

} // namespace
