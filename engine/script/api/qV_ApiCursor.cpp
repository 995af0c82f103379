// qv.cursor: the cursor manager's entries, system mode and pointer position.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/math/qV_Whole.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// Looked up again on each call; every function below checks the result for null, so without a
// cursor manager the setters do nothing and the getters push 0 or false.
qV_Cursor* Cursor() {
    return qV_Engine().cursor;
}

// Argument 1 is the index of a loaded cursor. With no manager or no argument, the call is ignored
// without a log line.
void CursorSet(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    if (cursor && qv_api::HasArg(args, 0)) cursor->Select(qv_api::IntArg(args, 0));
}

void CursorPosX(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    // Always pushes exactly one int, 0 without a manager, so a script always gets a value. The
    // manager's float x goes through qV_TruncateToInt to become an int32.
    qv_api::PushInt(results, cursor ? qV_TruncateToInt<int32_t>(cursor->GetX()) : 0);
}

void CursorPosY(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    // The same as CursorPosX, for y.
    qv_api::PushInt(results, cursor ? qV_TruncateToInt<int32_t>(cursor->GetY()) : 0);
}

void CursorLoad(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    if (!cursor) return;
    // Unlike Set, a missing name is logged. The kind is read with IntArg(args, 1) even when only
    // the name is given, so whatever IntArg yields for a missing argument becomes the kind.
    if (!qv_api::HasArg(args, 0)) {
        Log("Error: qv.cursor.Load (CursorLoad) needs a resource name");
        return;
    }
    cursor->Load(qv_api::StringArg(args, 0), qv_api::IntArg(args, 1));
}

void CursorSetSystem(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    // BoolArg converts argument 1; a call with no argument leaves the mode unchanged.
    if (cursor && qv_api::HasArg(args, 0)) cursor->SetSystemMode(qv_api::BoolArg(args, 0));
}

void CursorGetSystem(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    // Pushes false both when the game's cursor is shown and when there is no manager, so a script
    // cannot tell those two cases apart.
    qv_api::PushBool(results, cursor && cursor->GetSystemMode());
}

} // namespace

// Each name string holds the qv name and a flat alias, separated by "; ". The four texts are the
// arguments, the result, the description and the log lines a call may write.
void RegisterCursorApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.cursor.Set; SetCursor", CursorSet,
                         {"index: int", "none", "Shows the cursor loaded as number index.", "none"});
    hub.RegisterFunction("qv.cursor.PosX; CursorPosX", CursorPosX,
                         {"none", "int", "The pointer's x in scene units.", "none"});
    hub.RegisterFunction("qv.cursor.PosY; CursorPosY", CursorPosY,
                         {"none", "int", "The pointer's y in scene units.", "none"});
    hub.RegisterFunction("qv.cursor.Load; CursorLoad", CursorLoad,
                         {"resource: string; system kind: int", "none",
                          "Adds a cursor drawn from a picture or animation.",
                          "\"Error: qv.cursor.Load (CursorLoad) needs a resource name\""});
    hub.RegisterFunction("qv.cursor.SetSystem; CursorSetSystem", CursorSetSystem,
                         {"on: bool", "none", "Shows the system's cursor (true) or the game's.", "none"});
    hub.RegisterFunction("qv.cursor.GetSystem; CursorGetSystem", CursorGetSystem,
                         {"none", "bool", "Whether the system's cursor is shown.", "none"});
}
