/*
 * Drives qV_Grid objects made by GridFixture over XML resources, stepping the scene clock with
 * Frame and drawing with DrawOnce. The tests cover playback at a resource's fps, looping and the
 * end trigger, and easing between frames by each frame's interp. They also cover the clamped frame
 * property and vertex edits kept per grid rather than in the shared resource. Further cases check
 * triangles drawn through the object's matrix into the texture's UV rectangle, skipped triangles,
 * and broken resources.
 */
#include "scene/GridTestSupport.h"

#include "tests/support/LogCapture.h"

#include <cmath>

namespace {

// Three frames of one triangle that moves 10 units right per frame.
std::vector<GridFrameText> MovingTriangle(int interp = 0) {
    // Vertex 0 sits at x 0, 10 and 20 in frames 0, 1 and 2, which is what X0 reads. Every frame
    // gets the same interp.
    std::vector<GridFrameText> frames;
    for (int f = 0; f < 3; ++f) {
        const float x = 10.0f * f;
        frames.push_back({interp, {{x, 0, 0, 0}, {x + 10, 0, 1, 0}, {x, 10, 0, 1}}});
    }
    return frames;
}

const std::string kOneTriangle =
    R"(<triangles><triangle vertex_0="0" vertex_1="1" vertex_2="2"/></triangles>)";

class Grid : public GridFixture {
  protected:
    // "assets/g/wave": three frames at fps 10 (loop as given).
    qV_Grid* Wave(const std::string& name, int loop) {
        // The loop value is part of the path, so loop 0 and loop 1 waves are separate resources.
        // Two grids made with the same loop share one.
        Write("assets/g/wave" + std::to_string(loop) + ".xml",
              GridXml("texture=\"tex\" fps=\"10\" loop=\"" + std::to_string(loop) + "\"", MovingTriangle(),
                      kOneTriangle));
        return MakeGrid(name, "assets/g/wave" + std::to_string(loop));
    }
    static float X0(const qV_Grid* grid) { return grid->GetCurrentVertices().at(0).x; }
    // Reads the frame through the brief GetParams listing, the value scripts see, rather than
    // GetCurrentFrame.
    static int FrameParam(qV_Grid* grid) {
        qV_DataTable t;
        grid->GetParams(t, false);
        return t.Get("frame")->GetInt();
    }
};

TEST_F(Grid, PlaysOnceAtItsFpsStopsOnTheLastFrameAndCallsTheEndTriggerOnce) {
    qV_Grid* grid = Wave("grid_once", 0);
    ASSERT_EQ(grid->GetFrameCount(), 3);
    grid->Play(Record("end"));
    // Steps of 0.05 s: the frame changes at 0.1 s and 0.2 s; at 0.3 s it ends.
    const int expected[] = {0, 1, 1, 2, 2, 2};
    for (int step = 0; step < 6; ++step) {
        Frame(0.05f);
        EXPECT_EQ(grid->GetCurrentFrame(), expected[step]) << "after " << (step + 1) * 0.05 << " s";
        // The grid stays playing for the first five steps (0.05 to 0.25 s) and stops on the sixth,
        // at 0.3 s.
        EXPECT_EQ(grid->IsPlaying(), step < 5) << "after " << (step + 1) * 0.05 << " s";
    }
    // The trigger gets the grid's name as sender, and looking it up by that name is how the
    // lambdas below find it.
    EXPECT_EQ(journal, (std::vector<std::string>{"end:grid_once"}));
    EXPECT_FLOAT_EQ(X0(grid), 20.0f) << "stopped on frame 2, not eased anywhere";
    // Five more steps past the end must neither fire the trigger again nor move the frame.
    for (int step = 0; step < 5; ++step)
        Frame(0.05f);
    EXPECT_EQ(journal.size(), 1u) << "the end trigger runs once";
    EXPECT_EQ(grid->GetCurrentFrame(), 2);
}

// The end trigger runs inside the scene's walk: it may delete its grid or
// give it another resource, and the update after it must cope.
TEST_F(Grid, AnEndTriggerMayDeleteTheGridOrChangeItsResource) {
    qV_Grid* doomed = Wave("grid_doomed", 0);
    doomed->Play(Fake([](const std::string& sender) { qV_Object::Destroy(FindObject(sender)); }));
    qV_Grid* changed = Wave("grid_changed", 0);
    changed->Play(Fake([](const std::string& sender) {
        qV_DataTable t;
        t.SetString("res", "assets/g/nothing_here");
        FindObject(sender)->SetParams(t);
    }));
    LogCapture log;
    // Four steps of 0.1 s reach 0.4 s, past the 0.3 s end of both grids. Both triggers therefore
    // fire during the same update.
    for (int step = 0; step < 4; ++step)
        Frame(0.1f);
    EXPECT_EQ(FindObject("grid_doomed"), nullptr);
    ASSERT_EQ(FindObject("grid_changed"), changed);
    EXPECT_FALSE(changed->HasMesh());
    EXPECT_TRUE(changed->GetCurrentVertices().empty());
    EXPECT_TRUE(DrawOnce().empty());
    // The deleted grid logs nothing. The one line is the renamed grid's missing resource.
    EXPECT_EQ(log.Lines().size(), 1u) << "the missing file";
}

TEST_F(Grid, LoopingWrapsToTheFirstFrameAndEasesFromTheLastIntoIt) {
    qV_Grid* grid = Wave("grid_loop", 1);
    grid->Play(Record("end"));
    std::vector<int> seen;
    for (int step = 0; step < 8; ++step) {
        Frame(0.05f);
        // Frames seen at 0.05 s steps: 0.3 s wraps to frame 0 and 0.4 s reaches frame 1.
        // GetCurrentFrame names the frame being left while the vertices ease toward the next one.
        seen.push_back(grid->GetCurrentFrame());
        if (step == 4) {
            EXPECT_NEAR(X0(grid), 10.0f, 1e-4f) << "halfway from frame 2 (x 20) back to frame 0 (x 0)";
        }
        if (step == 2) {
            EXPECT_NEAR(X0(grid), 15.0f, 1e-4f) << "halfway from frame 1 to frame 2";
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2, 0, 0, 1}));
    EXPECT_TRUE(grid->IsPlaying());
    // A looping grid never reaches an end, so the trigger stays silent.
    EXPECT_TRUE(journal.empty());
}

TEST_F(Grid, FramePropertyIsClampedAndPlayingRestartsFromTheFirstFrame) {
    qV_Grid* grid = Wave("grid_frame", 0);
    const std::pair<int, int> cases[] = {{99, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}};
    // 99 becomes the last index 2 and -1 becomes 0.
    for (const auto& [given, shown] : cases) {
        qV_DataTable t;
        t.SetInt("frame", given);
        grid->SetParams(t);
        EXPECT_EQ(FrameParam(grid), shown) << given;
        EXPECT_FLOAT_EQ(X0(grid), 10.0f * shown) << "the vertices follow at once: " << given;
    }
    qV_DataTable t;
    t.SetInt("frame", 2);
    t.SetBool("playing", true);
    // frame and playing arrive in one table, and playing wins, restarting at frame 0.
    grid->SetParams(t);
    EXPECT_TRUE(grid->IsPlaying());
    EXPECT_EQ(grid->GetCurrentFrame(), 0) << "playing restarts whatever \"frame\" said";

    // A frame set past the end (the script function does not clamp) draws
    // the nearest frame and reads as it.
    grid->Stop();
    grid->SetImage(7);
    // Called so the current vertices follow the out-of-range frame now. With three frames, 7 draws
    // and reads as frame 2.
    grid->RecomputeVertices();
    EXPECT_EQ(FrameParam(grid), 2);
    EXPECT_FLOAT_EQ(X0(grid), 20.0f);
}

TEST_F(Grid, SetVertexChangesOnlyItsOwnGrid) {
    qV_Grid* a = Wave("grid_a", 0);
    qV_Grid* b = Wave("grid_b", 0);
    auto shared = std::dynamic_pointer_cast<qV_GridRes>(hub.Find(qV_Grid::CacheKey("assets/g/wave0")));
    ASSERT_TRUE(shared);
    // Both grids were built from "assets/g/wave0", so they share a resource. The hub, the two
    // grids and the local pointer make four owners.
    EXPECT_EQ(shared.use_count(), 4) << "one resource, held by the hub, both grids and this test";
    qV_DataTable values;
    values.SetFloat("pos_x", 55);
    values.SetFloat("tv", 0.5f);
    // Changes frame 0, vertex 1: x becomes 55 (it was 10) and tv becomes 0.5. Its y, which is not
    // given, stays 0.
    a->SetVertex(0, 1, values);
    // Out of range: nothing.
    for (const auto& [frame, vertex] : {std::pair{3, 0}, {-1, 0}, {0, 3}, {0, -1}})
        a->SetVertex(frame, vertex, values);
    // The grid is not playing, so this recompute is what copies the edited frame into the current
    // vertices.
    a->RecomputeVertices();
    EXPECT_FLOAT_EQ(a->GetCurrentVertices()[1].x, 55);
    EXPECT_FLOAT_EQ(a->GetCurrentVertices()[1].y, 0) << "keys not given stay";
    EXPECT_FLOAT_EQ(a->GetCurrentVertices()[1].tv, 0.5f);
    EXPECT_FLOAT_EQ(b->GetCurrentVertices()[1].x, 10);
    EXPECT_FLOAT_EQ(shared->frames[0].vertices[1].x, 10) << "the shared resource is untouched";
    // Every other frame and vertex must still match the untouched grid b.
    for (size_t f = 0; f < a->GetFrames().size(); ++f)
        for (size_t v = 0; v < 3; ++v)
            if (f != 0 || v != 1) {
                EXPECT_FLOAT_EQ(a->GetFrames()[f].vertices[v].x, b->GetFrames()[f].vertices[v].x)
                    << f << "," << v;
            }
}

TEST_F(Grid, AStoppedGridShowsExactlyItsCurrentFrame) {
    qV_Grid* grid = Wave("grid_stop", 1);
    grid->Play(nullptr);
    Frame(0.1f);
    // 0.13 s at fps 10 is 30% of the way from frame 1 to frame 2, so x is near 13 rather than 10.
    Frame(0.03f);
    ASSERT_EQ(grid->GetCurrentFrame(), 1);
    ASSERT_NE(X0(grid), 10.0f) << "between frames while playing";
    // Stopping snaps the vertices to frame 1 exactly. EXPECT_EQ below compares whole vertices, not
    // within a tolerance.
    grid->Stop();
    const auto& shown = grid->GetCurrentVertices();
    const auto& frame = grid->GetFrames()[1].vertices;
    ASSERT_EQ(shown.size(), frame.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], frame[i]) << i;
    Frame(1.0f);
    EXPECT_EQ(grid->GetCurrentFrame(), 1) << "stopped: the clock no longer moves it";
}

// The easing into a frame, by that frame's interp: x goes 0 -> 100 over one
// frame of a second. Expected values are the curves 1 - cos(t pi/2),
// sin(t pi/2) and (1 - cos(t pi))/2.
TEST_F(Grid, EasesIntoEachFrameByItsInterp) {
    struct Case {
        int interp;
        float t, x;
    };
    // interp 0 is linear, and 7 and -1 give the same 50 at half time. For interp 1 at 0.25: 1 −
    // cos(0.25·π/2) ≈ 0.0761, so x ≈ 7.61.
    const Case cases[] = {
        {0, 0.25f, 25.0f},     {0, 0.5f, 50.0f},      {0, 0.75f, 75.0f},     {7, 0.5f, 50.0f},
        {1, 0.25f, 7.61205f},  {1, 0.5f, 29.28932f},  {1, 0.75f, 61.73166f}, {2, 0.25f, 38.26834f},
        {2, 0.5f, 70.71068f},  {2, 0.75f, 92.38795f}, {3, 0.25f, 14.64466f}, {3, 0.5f, 50.0f},
        {3, 0.75f, 85.35534f}, {-1, 0.5f, 50.0f},
    };
    for (const Case& c : cases) {
        const std::string res = "assets/g/ease" + std::to_string(c.interp);
        // Two frames at fps 1. The second frame carries the interp under test and moves vertex 0
        // from x 0, tu 0 to x 100, tu 1.
        Write(res + ".xml", GridXml("texture=\"tex\" fps=\"1\"",
                                    {{0, {{0, 5, 0, 0}, {1, 5, 0, 0}, {0, 6, 0, 0}}},
                                     {c.interp, {{100, 5, 1, 0}, {1, 5, 0, 0}, {0, 6, 0, 0}}}},
                                    kOneTriangle));
        qV_Grid* grid = MakeGrid("grid_ease", res);
        grid->Play(nullptr);
        Frame(c.t);
        const qV_GridVertex& v = grid->GetCurrentVertices().at(0);
        EXPECT_NEAR(v.x, c.x, 2e-3f) << "interp " << c.interp << " t " << c.t;
        EXPECT_NEAR(v.tu, c.x / 100.0f, 2e-5f) << "texture coordinates ease alike";
        EXPECT_EQ(v.y, 5.0f) << "a coordinate equal in both frames is copied exactly";
        // Destroyed so the next case can reuse the name "grid_ease".
        qV_Object::Destroy(grid);
    }
}

TEST_F(Grid, WithoutFpsEveryUpdateAdvancesOneFrameAndNothingBecomesNaN) {
    Write("assets/g/nofps.xml", GridXml("texture=\"tex\" loop=\"1\"", MovingTriangle(3), kOneTriangle));
    qV_Grid* grid = MakeGrid("grid_nofps", "assets/g/nofps");
    grid->Play(nullptr);
    for (int step = 1; step <= 4; ++step) {
        Frame(0.01f);
        // With no fps, each 0.01 s update moves one frame, and loop wraps it: 1, 2, 0, 1.
        EXPECT_EQ(grid->GetCurrentFrame(), step % 3);
        for (const auto& v : grid->GetCurrentVertices())
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.tu)) << step;
    }
}

// Position through the object's matrix, texture coordinates into the
// texture's UV rectangle, colour and alpha from the draw state.
TEST_F(Grid, DrawsItsTrianglesThroughTheMatrixIntoTheTexturesRectangle) {
    // The texture occupies u 0.5..1 and v 0.25..0.75 of its sheet.
    texture->uv = {0.5f, 0.25f, 0.5f, 0.5f};
    Write("assets/g/quad.xml",
          GridXml("texture=\"tex\"", {{0, {{0, 0, 0, 0}, {10, 0, 1, 0}, {10, 10, 1, 1}, {0, 10, 0, 1}}}},
                  R"(<triangles><triangle vertex_0="0" vertex_1="1" vertex_2="2"/>
                     <triangle vertex_0="0" vertex_1="2" vertex_2="3"/></triangles>)"));
    qV_Grid* grid = MakeGrid("grid_quad", "assets/g/quad");
    qV_DataTable t;
    t.SetFloat("pos_x", 100);
    t.SetFloat("pos_y", 50);
    t.SetFloat("scale_x", 2);
    t.SetFloat("scale_y", 3);
    t.SetFloat("alp", 0.5f);
    t.SetFloat("color_g", 0.25f);
    grid->SetParams(t);
    const auto& draws = DrawOnce();
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 6u) << "the indexed quad goes out as two separate triangles";
    // Indices of the two triangles (0,1,2) and (0,2,3), expanded into six separate vertices.
    const int order[] = {0, 1, 2, 0, 2, 3};
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 6; ++i) {
        const float* c = corners[order[i]];
        // Corner (10, 10), for example, goes to x 120, y 80, u 1.0, v 0.75.
        EXPECT_FLOAT_EQ(v[i].x, 100 + 2 * c[0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, 50 + 3 * c[1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, 0.5f + 0.5f * (c[0] / 10)) << i;
        EXPECT_FLOAT_EQ(v[i].v, 0.25f + 0.5f * (c[1] / 10)) << i;
        EXPECT_FLOAT_EQ(v[i].r, 1) << i;
        EXPECT_FLOAT_EQ(v[i].g, 0.25f) << i;
        EXPECT_FLOAT_EQ(v[i].a, 0.5f) << i;
    }
    EXPECT_FALSE(draws[0].wrap);

    qV_DataTable far;
    far.SetFloat("tu", 1.5f);
    // Frame 0's vertex 2 gets tu 1.5, outside 0..1.
    grid->SetVertex(0, 2, far);
    EXPECT_TRUE(DrawOnce().at(0).wrap) << "a coordinate beyond 1 asks for wrap addressing";

    // Drops the texture, and with it every draw.
    grid->UnloadGraphics();
    EXPECT_TRUE(DrawOnce().empty()) << "no texture, nothing drawn";
}

// Triangles naming a vertex that a frame lacks are skipped (with one line
// when the resource loads); the rest of the mesh draws, and easing between
// frames of different sizes reads only the vertices both have.
TEST_F(Grid, TrianglesNamingMissingVerticesAreSkipped) {
    // Frame 0 has four vertices and frame 1 has three. Triangle (1,3,2) names vertex 3, which
    // frame 1 lacks, and 70000 and -1 exist in neither frame. Three of the four triangles are
    // dropped.
    Write("assets/g/bad.xml", GridXml("texture=\"tex\" fps=\"10\"",
                                      {{0, {{0, 0, 0, 0}, {10, 0, 1, 0}, {0, 10, 0, 1}, {10, 10, 1, 1}}},
                                       {0, {{0, 0, 0, 0}, {20, 0, 1, 0}, {0, 20, 0, 1}}}},
                                      R"(<triangles><triangle vertex_0="0" vertex_1="1" vertex_2="2"/>
                                         <triangle vertex_0="1" vertex_1="3" vertex_2="2"/>
                                         <triangle vertex_0="0" vertex_1="1" vertex_2="70000"/>
                                         <triangle vertex_0="0" vertex_1="-1" vertex_2="2"/></triangles>)"));
    LogCapture log;
    qV_Grid* grid = MakeGrid("grid_bad", "assets/g/bad");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("3 of 4 triangles")) << log.Lines()[0];
    grid->Play(nullptr);
    Frame(0.05f);
    ASSERT_EQ(grid->GetCurrentVertices().size(), 4u);
    // Half of frame 0 to frame 1 moves vertex 1 from 10 to 15.
    EXPECT_NEAR(grid->GetCurrentVertices()[1].x, 15.0f, 1e-4f);
    EXPECT_EQ(grid->GetCurrentVertices()[3].x, 10.0f) << "the vertex frame 1 lacks stays";
    const auto& draws = DrawOnce();
    ASSERT_EQ(draws.size(), 1u);
    // Size counts vertices, so 3 is one triangle, even while frame 0 still has vertex 3.
    EXPECT_EQ(draws[0].Size(), 3u) << "only the first triangle";
    Frame(0.05f);
    // At 0.1 s the grid shows frame 1, which has only three vertices.
    ASSERT_EQ(grid->GetCurrentVertices().size(), 3u);
    EXPECT_EQ(DrawOnce().at(0).Size(), 3u);
}

// Bad resource files: one log line, no mesh, nothing drawn, and playing
// only runs the clock.
TEST_F(Grid, MissingOrMalformedResourcesLeaveAnEmptyGrid) {
    struct Case {
        const char* what;
        const char* text; // nullptr: no file
        const char* logged;
    };
    const Case cases[] = {
        {"missing", nullptr, "file not found"},
        {"empty", "", "file not found"}, // the file manager reads an empty file as none
        {"truncated", "<grid texture=\"tex\"><frames><frame>", "not readable XML"},
        {"not xml", "\x01\x02 binary", "not readable XML"},
        {"other root", "<mesh texture=\"tex\"/>", "not <grid>"},
    };
    for (const Case& c : cases) {
        // Each case gets its own path from its index in the array.
        const std::string res = std::string("assets/g/broken_") + std::to_string(&c - cases);
        if (c.text) Write(res + ".xml", c.text);
        LogCapture log;
        qV_Grid* grid = MakeGrid("grid_broken", res);
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_FALSE(grid->HasMesh()) << c.what;
        EXPECT_EQ(hub.Find(qV_Grid::CacheKey(res)), nullptr) << "a failed load is not kept: " << c.what;
        // The log line, mesh and hub checks are made before playing. Playing a grid with no mesh
        // must only run its clock without drawing or making vertices.
        grid->Play(Record(c.what));
        Frame(0.1f);
        Frame(0.1f);
        EXPECT_TRUE(DrawOnce().empty()) << c.what;
        EXPECT_TRUE(grid->GetCurrentVertices().empty()) << c.what;
        // Destroyed so the next case can reuse "grid_broken".
        qV_Object::Destroy(grid);
    }

    // A grid without triangles loads but has nothing to draw.
    Write("assets/g/notri.xml", GridXml("texture=\"tex\"", MovingTriangle(), ""));
    LogCapture log;
    qV_Grid* grid = MakeGrid("grid_notri", "assets/g/notri");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(grid->HasMesh());
    EXPECT_TRUE(DrawOnce().empty());
}

TEST_F(Grid, TexturePathFollowsTheResourcesFolderAndStartFrameSelectsTheAtlasFrame) {
    Write("assets/g/atlasgrid.xml", GridXml("texture=\"tex\" frame=\"3\"", MovingTriangle(), kOneTriangle));
    // Backslashes in res still find the file, and "tex" resolves against the resource's folder to
    // "assets/g/tex", the hub's texture.
    qV_Grid* grid = MakeGrid("grid_path", "assets\\g\\atlasgrid");
    EXPECT_EQ(grid->GetTexturePath(), "assets/g/tex");
    // The XML frame attribute sets the object's frame field, not the mesh's animation frame.
    EXPECT_EQ(grid->localParams.frame, 3);
    EXPECT_EQ(grid->GetCurrentFrame(), 0) << "the mesh starts on its first frame";
    EXPECT_EQ(grid->GetTexture(), texture) << "named relative to the resource's folder";
}

} // namespace
