// qv.cursor: the cursor manager from scripts, names and aliases.

#include "ScriptTestSupport.h"
#include "engine/scene/qV_Cursor.h"
#include "support/LogCapture.h"

namespace {

class CursorApi : public ScriptHostTest {
  protected:
    // The cursor is installed in the engine for the test's lifetime and removed on destruction, so
    // the script functions never reach a destroyed member.
    CursorApi() { qV_Engine().cursor = &cursor; }
    ~CursorApi() override { qV_Engine().cursor = nullptr; }
    qV_Cursor cursor;
};

TEST_F(CursorApi, LoadSelectAndSystemModeThroughNamesAndAliases) {
    // Two loads, the second through the alias CursorLoad, leave two entries.
    EXPECT_TRUE(hub->RunString("qv.cursor.Load('assets/none', 2) CursorLoad('assets/other', 99)"));
    EXPECT_EQ(cursor.GetEntryCount(), 2u);
    EXPECT_TRUE(hub->RunString("qv.cursor.Set(1)"));
    EXPECT_EQ(cursor.GetCurrent(), 1);
    // Selecting an index that was never loaded still runs without error and leaves the current
    // cursor at 1.
    EXPECT_TRUE(hub->RunString("SetCursor(5)")); // not loaded
    EXPECT_EQ(cursor.GetCurrent(), 1);
    EXPECT_TRUE(hub->RunString("SetCursor(0)"));
    EXPECT_EQ(cursor.GetCurrent(), 0);

    EXPECT_EQ(EvalString("return tostring(qv.cursor.GetSystem())"), "false");
    EXPECT_TRUE(hub->RunString("CursorSetSystem(true)"));
    EXPECT_TRUE(cursor.GetSystemMode());
    EXPECT_EQ(EvalString("return tostring(CursorGetSystem())"), "true");
    EXPECT_TRUE(hub->RunString("qv.cursor.SetSystem(false)"));
    EXPECT_FALSE(cursor.GetSystemMode());
}

TEST_F(CursorApi, PositionsAreIntegers) {
    // PosX comes back as a Lua integer, not a float, and keeps negative values.
    cursor.SetPos(-7, 481);
    EXPECT_EQ(
        EvalString("return math.type(qv.cursor.PosX()) .. ' ' .. qv.cursor.PosX() .. ' ' .. CursorPosY()"),
        "integer -7 481");
}

TEST_F(CursorApi, MissingArgumentsChangeNothing) {
    LogCapture log;
    EXPECT_TRUE(hub->RunString("qv.cursor.Load() qv.cursor.Set() qv.cursor.SetSystem()"));
    EXPECT_EQ(cursor.GetEntryCount(), 0u);
    // -1 is the current value when nothing has been selected.
    EXPECT_EQ(cursor.GetCurrent(), -1);
    EXPECT_FALSE(cursor.GetSystemMode());
    // Only Load reports its missing argument; Set and SetSystem without one stay silent.
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Error: qv.cursor.Load (CursorLoad) needs a resource name"});
}

} // namespace
