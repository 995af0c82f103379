#pragma once

class qV_ScriptHub;

// Registers every script function of the engine, namespace by namespace, in
// the engine's fixed order. Called once, right after the host is created.
void RegisterScriptApi(qV_ScriptHub& hub);

// Makes every message name known so far a global holding its own name.
void ExportMessageNames(qV_ScriptHub& hub);

// One registration list per namespace file, called by RegisterScriptApi.
void RegisterMsgApi(qV_ScriptHub& hub);
// qv.obj and qv.reshub.
void RegisterObjApi(qV_ScriptHub& hub);
void RegisterResHubApi(qV_ScriptHub& hub);
void RegisterModApi(qV_ScriptHub& hub);
void RegisterSndApi(qV_ScriptHub& hub);
// qv.obj.anim.
void RegisterAnimApi(qV_ScriptHub& hub);
// qv.obj.grid.
void RegisterGridApi(qV_ScriptHub& hub);
// qv.obj.ps.
void RegisterPartSysApi(qV_ScriptHub& hub);
// qv.obj.vid.
void RegisterVideoApi(qV_ScriptHub& hub);
void RegisterCursorApi(qV_ScriptHub& hub);
void RegisterStringsApi(qV_ScriptHub& hub);
void RegisterDbgApi(qV_ScriptHub& hub);
void RegisterFileApi(qV_ScriptHub& hub);
// The top-level qv.* functions and qv.config.
void RegisterEngineApi(qV_ScriptHub& hub);
void RegisterUtf8Api(qV_ScriptHub& hub);
