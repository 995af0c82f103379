/*
 * Runs every namespace's registration list against one hub in a fixed sequence, then separately
 * turns message names into globals; ExportMessageNames sees only the names in MessageIdRegistry at
 * the moment it runs.
 */
#include "engine/script/api/qV_ScriptApi.h"

#include "engine/bus/qV_MessageId.h"
#include "engine/script/qV_ScriptHub.h"

void RegisterScriptApi(qV_ScriptHub& hub) {
    RegisterMsgApi(hub);
    RegisterObjApi(hub);
    RegisterResHubApi(hub);
    RegisterDbgApi(hub);
    RegisterModApi(hub);
    RegisterSndApi(hub);
    RegisterAnimApi(hub);
    RegisterGridApi(hub);
    RegisterVideoApi(hub);
    RegisterPartSysApi(hub);
    RegisterCursorApi(hub);
    RegisterStringsApi(hub);
    RegisterFileApi(hub);
    RegisterEngineApi(hub);
    RegisterUtf8Api(hub);
}

void ExportMessageNames(qV_ScriptHub& hub) {
    // Empty names are skipped; each global holds its own name as a string value.
    for (const auto& [name, id] : MessageIdRegistry())
        if (!name.empty()) hub.SetGlobal(name, name);
}
