// qv.mod: loading modules.

#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_Module.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

using qv_api::StringArg;

void ModLoadFn(const qV_DataArray& args, void*, qV_DataArray&) {
    ModLoad(StringArg(args, 0));
}

void ModLoadInstanceFn(const qV_DataArray& args, void*, qV_DataArray& results) {
    const qV_Data* move = args.GetAt(1);
    const bool moveObjects = move && move->GetKind() == Data_Bool && move->GetBool();
    qV_DataPtr instance = ModLoadInstance(StringArg(args, 0), moveObjects, StringArg(args, 2));
    if (instance && instance->GetKind() != Data_Null) results.Push(std::move(instance));
}

} // namespace

void RegisterModApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.mod.Load; ModLoad", ModLoadFn);
    hub.RegisterFunction("qv.mod.LoadInstance", ModLoadInstanceFn);
}
