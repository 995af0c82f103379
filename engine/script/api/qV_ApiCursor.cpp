// qv.cursor: the cursor manager's entries, system mode and pointer position.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/math/qV_Whole.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

qV_Cursor* Cursor() {
    return qV_Engine().cursor;
}

void CursorSet(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    if (cursor && qv_api::HasArg(args, 0)) cursor->Select(qv_api::IntArg(args, 0));
}

void CursorPosX(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    qv_api::PushInt(results, cursor ? qV_TruncateToInt<int32_t>(cursor->GetX()) : 0);
}

void CursorPosY(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    qv_api::PushInt(results, cursor ? qV_TruncateToInt<int32_t>(cursor->GetY()) : 0);
}

void CursorLoad(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    if (!cursor) return;
    if (!qv_api::HasArg(args, 0)) {
        Log("Error: qv.cursor.Load (CursorLoad) needs a resource name");
        return;
    }
    cursor->Load(qv_api::StringArg(args, 0), qv_api::IntArg(args, 1));
}

void CursorSetSystem(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Cursor* cursor = Cursor();
    if (cursor && qv_api::HasArg(args, 0)) cursor->SetSystemMode(qv_api::BoolArg(args, 0));
}

void CursorGetSystem(const qV_DataArray&, void*, qV_DataArray& results) {
    const qV_Cursor* cursor = Cursor();
    qv_api::PushBool(results, cursor && cursor->GetSystemMode());
}

} // namespace

void RegisterCursorApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.cursor.Set; SetCursor", CursorSet);
    hub.RegisterFunction("qv.cursor.PosX; CursorPosX", CursorPosX);
    hub.RegisterFunction("qv.cursor.PosY; CursorPosY", CursorPosY);
    hub.RegisterFunction("qv.cursor.Load; CursorLoad", CursorLoad);
    hub.RegisterFunction("qv.cursor.SetSystem; CursorSetSystem", CursorSetSystem);
    hub.RegisterFunction("qv.cursor.GetSystem; CursorGetSystem", CursorGetSystem);
}
