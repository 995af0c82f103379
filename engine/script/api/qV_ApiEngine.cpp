// qv.*: engine queries and switches, and qv.config.

#include "engine/core/Log.h"
#include "engine/core/qV_Config.h"
#include "engine/core/qV_Engine.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// A copy of the configuration value, so scripts cannot change the settings.
void ConfigGetData(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() == 0) {
        Log("Error: empty key in qv.config.GetData");
        return;
    }
    const qV_Config* config = qV_Engine().config.get();
    const qV_Data* value =
        config ? config->GetValue(args.GetAt(0) ? args.GetAt(0)->GetString() : std::string()) : nullptr;
    if (value) results.Push(value->Clone());
}

} // namespace

void RegisterEngineApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.config.GetData", ConfigGetData);
}
