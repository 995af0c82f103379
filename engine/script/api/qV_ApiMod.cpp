// qv.mod: loading modules.

#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_Module.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::StringArg;

void ModLoadFn(const qV_DataArray& args, void*, qV_DataArray&) {
    // No result is pushed; ModLoad reports its own errors.
    ModLoad(StringArg(args, 0));
}

void ModLoadInstanceFn(const qV_DataArray& args, void*, qV_DataArray& results) {
    const qV_Data* move = args.GetAt(1);
    // Only a real bool true moves the objects; the int 1 or a string leaves them in place.
    const bool moveObjects = move && move->GetKind() == Data_Bool && move->GetBool();
    // Argument 3, the name prefix, goes to ModLoadInstance just as StringArg returns it.
    qV_DataPtr instance = ModLoadInstance(StringArg(args, 0), moveObjects, StringArg(args, 2));
    // A null pointer or a Null value pushes nothing, which is the "nil" of the registration text.
    if (instance && instance->GetKind() != Data_Null) results.Push(std::move(instance));
}

} // namespace

void RegisterModApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.mod.Load; ModLoad", ModLoadFn,
        {"path: string (no extension)", "none",
         "Loads path.xml (objects, put under \"qv_storage\") and path.lua (the code, run with local tables "
         "public and private); the global named by the first line \"-- name=NAME\" then holds public.",
         "compile errors and runtime errors at the module's top level, with file:line"});
    hub.RegisterFunction("qv.mod.LoadInstance", ModLoadInstanceFn,
                         {"path: string; move: bool; prefix: string",
                          "table: the module's public table, or nil",
                          "Like qv.mod.Load, but returns the public table instead of setting a global; "
                          "objects get the prefix and move under \"qv_storage\" only when move is true.",
                          "as qv.mod.Load"});
}
