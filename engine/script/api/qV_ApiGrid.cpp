// qv.obj.grid: vertices, frames and playback of "grid" objects.

#include "engine/core/Log.h"
#include "engine/scene/qV_Grid.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::Arg;

// The grid named by argument 1 when its type name is exactly "grid" and it
// has a mesh; nothing otherwise.
qV_Grid* GridArg(const qV_DataArray& args) {
    // The type-name test runs before the dynamic_cast, so any object whose type name is not "grid"
    // is refused even if it derives from qV_Grid. A grid without a mesh also counts as none, so
    // every function below does nothing for it, without a log line.
    if (args.Size() == 0) return nullptr;
    qV_Object* object = FindObject(Arg(args, 0).GetString());
    if (!object || object->GetTypeName() != "grid") return nullptr;
    auto* grid = dynamic_cast<qV_Grid*>(object);
    return grid && grid->HasMesh() ? grid : nullptr;
}

// Argument 3 holds pairs: a vertex index, then a table of its new values.
void GridSet(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Grid* grid = GridArg(args);
    if (!grid) return;
    // Argument 3 must be an array; a key-value table or a missing argument is rejected with the
    // log line.
    const qV_DataArray* pairs = Arg(args, 2).AsArray();
    if (!pairs) {
        Log("Error: qv.obj.grid.Set needs an array of vertex indices and vertex tables as argument 3");
        return;
    }
    // The frame is read once and used for every pair.
    const int32_t frame = qv_api::IntArg(args, 1);
    // Steps by two: element k is the vertex index and element k+1 its table. For example, {4,
    // {x=1}, 7, {u=0.5}} sets vertex 4, then vertex 7, of the frame. A pair whose second element
    // is not a table is skipped and the rest still apply.
    for (uint32_t k = 0; k < pairs->Size(); k += 2) {
        const qV_DataTable* values = Arg(*pairs, k + 1).AsTable();
        if (values) grid->SetVertex(frame, Arg(*pairs, k).GetInt(), *values);
    }
}

void GridSetImage(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Grid* grid = GridArg(args);
    if (!grid) return;
    // Both parts are optional and independent: the image index first, then the texture path, each
    // only when its argument is present.
    if (qv_api::HasArg(args, 1)) grid->SetImage(Arg(args, 1).GetInt());
    if (qv_api::HasArg(args, 2)) grid->SetTexturePath(qv_api::StringArg(args, 2));
}

void GridPlay(const qV_DataArray& args, void*, qV_DataArray&) {
    // CallbackArg builds the end callback from argument 2.
    if (qV_Grid* grid = GridArg(args)) grid->Play(qv_api::CallbackArg(args, 1));
}

void GridStop(const qV_DataArray& args, void*, qV_DataArray&) {
    if (qV_Grid* grid = GridArg(args)) grid->Stop();
}

void GridPause(const qV_DataArray& args, void*, qV_DataArray&) {
    // The pause flag is passed on as an int.
    if (qV_Grid* grid = GridArg(args)) grid->Pause(qv_api::IntArg(args, 1));
}

} // namespace

void RegisterGridApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.obj.grid.Set; GridSet", GridSet,
        {"name: string; frame: int; pairs: array of vertex index, vertex table", "none",
         "Changes vertices of a grid frame (fields x, y, u, v, r, g, b, a).",
         "\"Error: qv.obj.grid.Set needs an array of vertex indices and vertex tables as argument 3\""});
    hub.RegisterFunction("qv.obj.grid.SetImage; GridSetImage", GridSetImage,
                         {"name: string; image: int (optional); texture: string (optional)", "none",
                          "Chooses the grid's image index and/or texture path.", "none"});
    hub.RegisterFunction("qv.obj.grid.Play; GridPlay", GridPlay,
                         {"name: string; callback: function or code text (optional)", "none",
                          "Plays the grid's frames; callback(sender) at the end.", "none"});
    hub.RegisterFunction("qv.obj.grid.Stop; GridStop", GridStop,
                         {"name: string", "none", "Stops the grid's frames.", "none"});
    hub.RegisterFunction(
        "qv.obj.grid.Pause; GridPause", GridPause,
        {"name: string; pause: int", "none", "Pauses (non-zero) or resumes the grid.", "none"});
}
