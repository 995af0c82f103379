// qv.*: engine queries and switches, and qv.config.GetData.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <cstdio>

namespace {

// The engine version scripts see: what the game content was made for.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 4;
constexpr int kVersionBuild = 387;
constexpr const char* kVersionDate = "Apr 21 2017";
// The speed SetTestMode uses when its second argument is absent.
constexpr float kDefaultTestSpeed = 5.0f;

// Wraps the text in a qV_DataString and appends it to results; the text is taken by value and
// moved in.
void PushString(qV_DataArray& results, std::string text) {
    results.Push(std::make_unique<qV_DataString>(std::move(text)));
}

// The 64-byte buffer holds the three numbers, three dots and the date text. snprintf cuts off
// anything longer instead of writing past the buffer.
void GetEngineVersion(const qV_DataArray&, void*, qV_DataArray& results) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%s", kVersionMajor, kVersionMinor, kVersionBuild,
                  kVersionDate);
    PushString(results, text);
}

void GetFPS(const qV_DataArray&, void*, qV_DataArray& results) {
    const Quovix* engine = qV_Facade();
    // A float, 0.0 without a facade.
    results.Push(std::make_unique<qV_DataFloat>(engine ? engine->GetAverageFPS() : 0.0f));
}

void GetNumDrawCalls(const qV_DataArray&, void*, qV_DataArray& results) {
    // A static renderer query, so it needs no facade or engine lookup.
    results.Push(std::make_unique<qV_DataInt>(qV_Render::GetNumDrawCalls()));
}

void GetPlatform(const qV_DataArray&, void*, qV_DataArray& results) {
    // A constant: scripts always see "pc" here.
    PushString(results, "pc");
}

// Without a facade, both this function and GetInterfaceOrientation answer "undefined".
void GetInterfaceParadigm(const qV_DataArray&, void*, qV_DataArray& results) {
    const Quovix* engine = qV_Facade();
    PushString(results, engine ? engine->GetInterfaceParadigm() : "undefined");
}

void GetInterfaceOrientation(const qV_DataArray&, void*, qV_DataArray& results) {
    const Quovix* engine = qV_Facade();
    PushString(results, engine ? engine->GetInterfaceOrientation() : "undefined");
}

void IsEditor(const qV_DataArray&, void*, qV_DataArray& results) {
    results.Push(std::make_unique<qV_DataBool>(false));
}

void EnableMultitouch(const qV_DataArray& args, void*, qV_DataArray&) {
    const qV_Data* enabled = args.GetAt(0);
    // A missing argument counts as off, as does any value that GetBool reads as false.
    if (Quovix* engine = qV_Facade()) engine->EnableMultitouch(enabled && enabled->GetBool());
}

// Both settings are written on every call. A call with no arguments switches test mode off and
// resets the speed to kDefaultTestSpeed, and SetTestMode(true) alone sets the speed to 5.
void SetTestMode(const qV_DataArray& args, void*, qV_DataArray&) {
    Quovix* engine = qV_Facade();
    if (!engine) return;
    const qV_Data* enabled = args.GetAt(0);
    const qV_Data* speed = args.GetAt(1);
    engine->SetTestMode(enabled && enabled->GetBool());
    engine->SetTestSpeed(speed ? speed->GetFloat() : kDefaultTestSpeed);
}

void GetTestMode(const qV_DataArray&, void*, qV_DataArray& results) {
    const Quovix* engine = qV_Facade();
    // Reported as the int 1 or 0, not as a bool; 0 without a facade.
    results.Push(std::make_unique<qV_DataInt>(engine && engine->GetTestMode() ? 1 : 0));
}

void EnableStartScreens(const qV_DataArray&, void*, qV_DataArray& results) {
    // Ignores its arguments and always pushes true.
    results.Push(std::make_unique<qV_DataBool>(true));
}

void LoadTexturesInThread(const qV_DataArray& args, void*, qV_DataArray&) {
    const qV_Data* enabled = args.GetAt(0);
    // Writes the resource hub's flag directly. A missing or false argument sets it to false, and
    // without a hub nothing changes.
    if (qV_ResHub* hub = qV_Engine().resHub) hub->loadInThread = enabled && enabled->GetBool();
}

void ConfigGetData(const qV_DataArray& args, void*, qV_DataArray& results) {
    // Only an empty argument list logs. A first argument that is null, or a missing config, just
    // pushes nothing.
    if (args.Size() == 0) {
        Log("Error: empty key in qv.config.GetData");
        return;
    }
    const qV_Config* config = qV_Engine().config.get();
    const qV_Data* key = args.GetAt(0);
    // The key's text goes to GetValue as a whole, for example "a.b"; an unknown key gives null and
    // no result.
    const qV_Data* value = config && key ? config->GetValue(key->GetString()) : nullptr;
    // A copy: what the script changes stays in the script.
    if (value) results.Push(value->Clone());
}

} // namespace

// Most entries also register a flat alias. GetNumDrawCalls, SetTestMode, GetTestMode,
// LoadTexturesInThread and config.GetData have only their qv name.
void RegisterEngineApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.GetEngineVersion; GetEngineVersion", GetEngineVersion,
                         {"none", "string", "The engine's version text.", "none"});
    hub.RegisterFunction("qv.GetFPS; GetFPS", GetFPS,
                         {"none", "number", "The average frames per second.", "none"});
    hub.RegisterFunction("qv.GetNumDrawCalls", GetNumDrawCalls,
                         {"none", "int", "Draw calls of the last frame.", "none"});
    hub.RegisterFunction("qv.GetPlatform; GetPlatform", GetPlatform,
                         {"none", "string", "Always \"pc\".", "none"});
    hub.RegisterFunction(
        "qv.GetInterfaceParadigm; GetInterfaceParadigm", GetInterfaceParadigm,
        {"none", "string", "The input style of a mobile build; \"undefined\" on the desktop.", "none"});
    hub.RegisterFunction("qv.GetInterfaceOrientation; GetInterfaceOrientation", GetInterfaceOrientation,
                         {"none", "string",
                          "The screen orientation of a mobile build; \"undefined\" on the desktop.", "none"});
    hub.RegisterFunction("qv.IsEditor; IsEditor", IsEditor, {"none", "bool", "Always false.", "none"});
    hub.RegisterFunction("qv.EnableMultitouch; EnableMultitouch", EnableMultitouch,
                         {"on: bool", "none", "Accepted; has no effect here.", "none"});
    hub.RegisterFunction("qv.SetTestMode", SetTestMode,
                         {"on: bool (optional); speed: number (optional, default 5)", "none",
                          "Switches test mode and its speed.", "none"});
    hub.RegisterFunction("qv.GetTestMode", GetTestMode, {"none", "int", "1 in test mode, else 0.", "none"});
    hub.RegisterFunction("qv.EnableStartScreens; EnableStartScreens", EnableStartScreens,
                         {"any", "bool", "Always true; does nothing.", "none"});
    hub.RegisterFunction("qv.LoadTexturesInThread", LoadTexturesInThread,
                         {"on: bool", "none", "Sets whether textures may load in the background.", "none"});
    hub.RegisterFunction("qv.config.GetData", ConfigGetData,
                         {"path: string (dot-separated)", "a copy of the value, or nothing",
                          "Reads a value of assets/config.json.",
                          "\"Error: empty key in qv.config.GetData\""});
}
