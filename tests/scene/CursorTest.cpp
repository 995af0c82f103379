// The cursor manager: entries, selection, system mode, the pointer position
// the engine reads, and the custom cursor drawn over the scene.

#include "SceneTestSupport.h"

#include "support/GlScreen.h"
#include "tests/support/TestImages.h"

#include "engine/fs/qV_FileManager.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Cursor.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_Cursor_Impl.h"

namespace {

// Records the platform actions the manager decides on; entry i has a system
// cursor when its kind is non-zero.
class RecordingCursor : public qV_Cursor {
  public:
    std::vector<std::string> actions;
    std::vector<int32_t> kinds;
    int shown = -2; // -2 hidden, -1 "no cursor" shown, else the entry

  protected:
    void AppendSystemCursor(int32_t kind) override { kinds.push_back(kind); }
    bool HasSystemCursor(size_t index) const override { return kinds[index] != 0; }
    void ShowSystemCursor(size_t index) override {
        actions.push_back("show " + std::to_string(index));
        shown = HasSystemCursor(index) ? static_cast<int>(index) : -1;
    }
    bool IsSystemCursorShown(size_t index) const override { return shown == static_cast<int>(index); }
    void HideSystemCursor() override {
        actions.push_back("hide");
        shown = -2;
    }
};

TEST(Cursor, StartsWithoutEntriesOutsideTheWindow) {
    RecordingCursor cursor;
    EXPECT_EQ(cursor.GetCurrent(), -1);
    EXPECT_FALSE(cursor.GetSystemMode());
    EXPECT_TRUE(cursor.IsOutside());
    EXPECT_EQ(cursor.GetX(), 0.0f);
}

TEST(Cursor, SelectIgnoresIndicesNotLoadedAndTheCurrentOne) {
    RecordingCursor cursor;
    cursor.Select(0);
    EXPECT_EQ(cursor.GetCurrent(), -1);
    // Neither a description nor an image (no file manager at all): still an entry.
    cursor.Load("assets/nothing", 2);
    cursor.Load("assets/nothing", 0);
    ASSERT_EQ(cursor.GetEntryCount(), 2u);
    EXPECT_EQ(cursor.GetEntry(0).object, nullptr);
    cursor.Select(-1);
    cursor.Select(2);
    EXPECT_EQ(cursor.GetCurrent(), -1);
    EXPECT_TRUE(cursor.actions.empty());
    cursor.Select(1);
    EXPECT_EQ(cursor.GetCurrent(), 1);
    cursor.Select(1);
    EXPECT_EQ(cursor.actions, (std::vector<std::string>{"hide"})) << "the second Select is ignored";
}

TEST(Cursor, SystemModeShowsTheEntrysCursorAndSwitchingOffHidesItAtTheNextMove) {
    RecordingCursor cursor;
    cursor.Load("a", 4);
    cursor.Load("b", 0);
    cursor.SetSystemMode(true);
    cursor.Select(0);
    EXPECT_EQ(cursor.shown, 0);
    cursor.SetPos(10, 20);
    EXPECT_EQ(cursor.actions, (std::vector<std::string>{"show 0"})) << "already shown: not set again";
    // An entry without a system cursor: Select leaves the shown one, the
    // next move sets "none".
    cursor.Select(1);
    EXPECT_EQ(cursor.shown, 0);
    cursor.SetPos(11, 20);
    EXPECT_EQ(cursor.shown, -1);
    cursor.SetSystemMode(false);
    cursor.Select(0);
    cursor.SetPos(12, 20);
    EXPECT_EQ(cursor.shown, -2);
    EXPECT_FALSE(cursor.IsOutside());
    EXPECT_EQ(cursor.GetX(), 12.0f);
    EXPECT_EQ(cursor.GetY(), 20.0f);
}

TEST(Cursor, OtherButtonsHideTheSystemCursorOnlyOutsideSystemMode) {
    RecordingCursor cursor;
    cursor.OnOtherButton();
    cursor.SetSystemMode(true);
    cursor.OnOtherButton();
    EXPECT_EQ(cursor.actions, (std::vector<std::string>{"hide"}));
}

constexpr int kSize = 64;
constexpr Bgra kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

// A sprite cursor drawn by the renderer's frame end, over the scene.
class CursorDraw : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_TRUE(screen.Ok());
        dir.Write("game/assets/cur/arrow.png", TestImages::PngFromBgra(4, 4, SolidImage(4, 4, kGreen)));
        dir.Write("game/assets/cur/spin.xml", std::string("<anim/>"));
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        qV_RegisterGlTextureKinds(hub_);
        qV_Engine().resHub = &hub_;
        render.SetCursorDrawer([this](qV_Render& r) { cursor.Draw(r); });
    }
    void TearDown() override {
        qV_Engine().resHub = nullptr;
        qV_Engine().fileManager = nullptr;
        SceneFixture::TearDown();
    }
    void DrawFrame() { DrawSceneFrame(*scene, render); }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }

    GlScreen screen{kSize, kSize};
    qV_Render_Impl& render = screen.render;
    TestImages::TempDir dir;
    qV_FileManager files;
    qV_ResHub hub_;
    RecordingCursor cursor;
};

TEST_F(CursorDraw, SpriteCursorIsDrawnAtThePointerOnlyWhileInsideAndNotInSystemMode) {
    cursor.Load("assets/cur/arrow", 2);
    ASSERT_NE(cursor.GetEntry(0).object, nullptr);
    EXPECT_EQ(cursor.GetEntry(0).object->GetTypeName(), "spr");
    EXPECT_FALSE(cursor.GetEntry(0).isAnimation);
    cursor.Select(0);

    DrawFrame();
    EXPECT_TRUE(Near(Pixel(21, 31), kBlack)) << "nothing before the first mouse event";

    cursor.SetPos(20, 30);
    DrawFrame();
    // The 4 x 4 sprite sits on the pointer by its own pivot, its centre.
    EXPECT_TRUE(Near(Pixel(18, 28), kGreen));
    EXPECT_TRUE(Near(Pixel(21, 31), kGreen));
    EXPECT_TRUE(Near(Pixel(23, 33), kBlack));
    EXPECT_TRUE(Near(Pixel(16, 28), kBlack));

    cursor.SetOutside();
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(21, 31), kBlack)) << "the pointer left the window";

    cursor.SetPos(40, 10);
    cursor.SetSystemMode(true);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(41, 11), kBlack)) << "system mode draws no custom cursor";
    cursor.SetSystemMode(false);
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(41, 11), kGreen));
}

TEST_F(CursorDraw, ADescriptionMakesAnAnimationEntry) {
    cursor.Load("assets/cur/spin", 0);
    ASSERT_NE(cursor.GetEntry(0).object, nullptr);
    EXPECT_TRUE(cursor.GetEntry(0).isAnimation);
}

} // namespace

namespace {

// The facade owns the cursor manager; pointer events reach it before the
// scene, and the frame's synthetic move and drags read its position.
class CursorEngine : public SceneFixture {
  protected:
    Quovix_Impl facade{[] { return 0.0; }};
};

TEST_F(CursorEngine, FacadeMakesTheManagerAndPointerEventsMoveIt) {
    qV_Cursor* cursor = qV_Engine().cursor;
    ASSERT_NE(cursor, nullptr);
    facade.OnInput(PointerEvent(qV_InputType::PointerMove, 33.7f, 12.2f));
    EXPECT_EQ(cursor->GetX(), 33.0f);
    EXPECT_EQ(cursor->GetY(), 12.0f);
    EXPECT_FALSE(cursor->IsOutside());
    facade.OnInput(PointerEvent(qV_InputType::Wheel, 50, 50));
    EXPECT_EQ(cursor->GetX(), 33.0f) << "only button and move events carry the pointer";
    facade.OnInput(PointerEvent(qV_InputType::LeftButtonUp, 7, 8));
    EXPECT_EQ(cursor->GetX(), 7.0f);
}

TEST_F(CursorEngine, SyntheticMoveAndDragStartUseTheManagersPosition) {
    qV_Object* box = MakeBox("cur_box", 100, 100, 10, 10);
    box->eventHandlers[Event_MEnter] = Record("menter");
    // The manager learns a position the scene has not seen as an event.
    qV_Engine().cursor->SetPos(105, 105);
    qV_FrameTime ft{0.02f, 0.02f, 0.0f};
    facade.Process(ft);
    EXPECT_EQ(journal, (std::vector<std::string>{"menter:cur_box"}));

    qV_Engine().cursor->SetPos(103, 104);
    scene->StartDrag(box);
    EXPECT_EQ(box->dragPos.x, 103.0f);
    EXPECT_EQ(box->dragPos.y, 104.0f);
}

TEST(CursorFacade, FacadeDestructionRemovesTheManager) {
    {
        Quovix_Impl facade{[] { return 0.0; }};
        EXPECT_NE(qV_Engine().cursor, nullptr);
    }
    EXPECT_EQ(qV_Engine().cursor, nullptr);
}

} // namespace
