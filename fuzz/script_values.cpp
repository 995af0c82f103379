// Runs arbitrary text as a script chunk in a sandboxed host (instruction
// budget, memory cap, no file or process access) and converts its results
// back into data values.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_EngineCore.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_Mediator.h"
#include "engine/script/qV_ScriptHub.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    qV_EngineServicesScope services(Service_Messages | Service_Scripts);
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    if (!services.Ok()) return 0;
    hub->EnableSandbox();
    hub->SetMemoryLimit(hub->GetMemoryUsed() + (size_t{32} << 20));
    hub->SetInstructionLimit(200000);
    const std::string code(reinterpret_cast<const char*>(data), size);
    qV_DataPtr value = hub->Evaluate(code, "=fuzz");
    // And back into the state: the converted value must push cleanly.
    qV_DataPtr echo = hub->Evaluate("return function(v) return v end");
    if (echo->GetKind() == Data_ScriptFunction) {
        qV_DataArray args;
        args.Push(std::move(value));
        hub->CallFunction(static_cast<qV_DataScriptFunction&>(*echo), &args);
    }
    hub->RunDeferredCalls();
    return 0;
}
