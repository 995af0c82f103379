// qv.dbg: tracing, screenshots, quitting, fixed steps and synthetic input.

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <limits>

namespace {

// x and y of FireInputEvent when they are missing or not numbers.
constexpr float kNoCoordinate = -std::numeric_limits<float>::max();

// Only Int and Float count. A string such as "10" or a bool is treated as missing, so the caller
// falls back to its default.
bool IsNumber(const qV_Data* value) {
    return value && (value->GetKind() == Data_Int || value->GetKind() == Data_Float);
}

void DbgTrace(const qV_DataArray& args, void*, qV_DataArray&) {
    // The text is the line, never a format.
    Log("%s", qv_api::StringArg(args, 0).c_str());
}

// The checks run in order: with no facade or no renderer the call returns silently, so the
// missing-path error appears only when rendering is up.
void DbgScreenshot(const qV_DataArray& args, void*, qV_DataArray&) {
    Quovix* engine = qV_Facade();
    if (!engine || !engine->GetRender()) return;
    if (args.Size() == 0) {
        Log("Error: qv.dbg.Screenshot needs a path");
        return;
    }
    // The renderer appends ".jpg".
    engine->GetRender()->Screenshot(qv_api::StringArg(args, 0));
}

void DbgQuit(const qV_DataArray&, void*, qV_DataArray&) {
    // Without a facade the call does nothing.
    if (Quovix* engine = qV_Facade()) engine->Quit();
}

void DbgSetFixedDT(const qV_DataArray& args, void*, qV_DataArray&) {
    Quovix* engine = qV_Facade();
    // The argument is fetched before the facade check but used only after both checks. Its kind is
    // not checked, so GetFloat decides what a non-number becomes.
    const qV_Data* seconds = args.GetAt(0);
    if (!engine) return;
    if (!seconds) {
        Log("Error: qv.dbg.SetFixedDT needs the step in seconds");
        return;
    }
    engine->SetFixedDT(seconds->GetFloat());
}

// Builds one event from up to five arguments, each with its own fallback when absent or not a
// number. It then maps x and y through the application's matrix, if one is answered, and hands the
// event to the facade as window input.
void DbgFireInputEvent(const qV_DataArray& args, void*, qV_DataArray&) {
    Quovix* engine = qV_Facade();
    if (!engine) return;
    const qV_Data* xArg = args.GetAt(0);
    const qV_Data* yArg = args.GetAt(1);
    float x = IsNumber(xArg) ? xArg->GetFloat() : kNoCoordinate;
    float y = IsNumber(yArg) ? yArg->GetFloat() : kNoCoordinate;
    const qV_Data* typeArg = args.GetAt(2);
    const qV_Data* codeArg = args.GetAt(3);
    const qV_Data* charArg = args.GetAt(4);

    qV_InputEvent event;
    // Type, code and character default to a pointer move with qV_PointerCode and param 0, so a
    // call with only x and y moves the pointer.
    event.type = IsNumber(typeArg) ? typeArg->GetInt() : qV_InputType::PointerMove;
    event.code = IsNumber(codeArg) ? codeArg->GetInt() : qV_PointerCode;
    event.param = IsNumber(charArg) ? charArg->GetInt() : 0;

    // Scripts give scene coordinates; whoever owns the layout turns them
    // into window pixels.
    if (qV_Mediator* mediator = qV_Engine().mediator) {
        // The request starts empty. If no handler fills "matrix", the coordinates reach the facade
        // unchanged, in scene units.
        qV_DataTable request;
        mediator->Send(&qV_Msg::Request_Application_GetMatrix, &request);
        const qV_Data* matrix = request.Get("matrix");
        // HasIndex(15) asks for at least 16 elements, a 4x4 matrix; an element that is null reads
        // as 0.
        if (matrix && matrix->GetKind() == Data_Array && matrix->HasIndex(15)) {
            float m[16];
            for (uint32_t i = 0; i < 16; ++i) {
                const qV_Data* element = matrix->GetAt(i);
                m[i] = element ? element->GetFloat() : 0.0f;
            }
            // Only the 2D part is used, with the translation in m[12] and m[13] and z taken as 0.
            // For example, a scale of 2 with offset 100 (m[0] = m[5] = 2, m[12] = m[13] = 100)
            // maps scene (10, 20) to (120, 140).
            const float tx = x * m[0] + y * m[4] + m[12];
            const float ty = x * m[1] + y * m[5] + m[13];
            // tx and ty are both computed before either is assigned, so ty still uses the original
            // x.
            x = tx;
            y = ty;
        }
    }
    event.x = x;
    event.y = y;
    engine->OnInput(event);
}

// The four profiler functions ignore their arguments and only write their fixed error line.
void DbgProfilerStart(const qV_DataArray&, void*, qV_DataArray&) {
    Log("Error: try call DbgProfilerStart");
}
void DbgProfilerStop(const qV_DataArray&, void*, qV_DataArray&) {
    Log("Error: try call DbgProfilerStop");
}
void DbgProfilerFunctionStart(const qV_DataArray&, void*, qV_DataArray&) {
    Log("Error: try call DbgProfilerFunctionStart");
}
void DbgProfilerFunctionStop(const qV_DataArray&, void*, qV_DataArray&) {
    Log("Error: try call DbgProfilerFunctionStop");
}

} // namespace

// Entries without "; " are registered under their qv.dbg name alone.
void RegisterDbgApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.dbg.Trace; DbgTrace", DbgTrace,
        {"text: string", "none",
         "Writes the text as one log line (stderr with --log-stderr, quovix-dev.log with --dev).", "none"});
    hub.RegisterFunction("qv.dbg.Screenshot", DbgScreenshot,
                         {"path: string", "none", "Saves the next frame as path.jpg.",
                          "\"Error: qv.dbg.Screenshot needs a path\""});
    hub.RegisterFunction("qv.dbg.Quit", DbgQuit,
                         {"none", "none", "Ends the program after this frame.", "none"});
    hub.RegisterFunction("qv.dbg.SetFixedDT", DbgSetFixedDT,
                         {"seconds: number", "none",
                          "Advances every frame by this step instead of the clock (0: the clock again).",
                          "\"Error: qv.dbg.SetFixedDT needs the step in seconds\""});
    hub.RegisterFunction(
        "qv.dbg.FireInputEvent", DbgFireInputEvent,
        {"x: number; y: number; type: int (optional); code: int (optional); char: int (optional)", "none",
         "Feeds an input event as if it came from the window (default: a pointer move).", "none"});
    hub.RegisterFunction(
        "qv.dbg.ProfilerStart", DbgProfilerStart,
        {"any", "none", "Not available; logs a line.", "\"Error: try call DbgProfilerStart\""});
    hub.RegisterFunction(
        "qv.dbg.ProfilerStop", DbgProfilerStop,
        {"any", "none", "Not available; logs a line.", "\"Error: try call DbgProfilerStop\""});
    hub.RegisterFunction(
        "qv.dbg.ProfilerFunctionStart", DbgProfilerFunctionStart,
        {"any", "none", "Not available; logs a line.", "\"Error: try call DbgProfilerFunctionStart\""});
    hub.RegisterFunction(
        "qv.dbg.ProfilerFunctionStop", DbgProfilerFunctionStop,
        {"any", "none", "Not available; logs a line.", "\"Error: try call DbgProfilerFunctionStop\""});
}
