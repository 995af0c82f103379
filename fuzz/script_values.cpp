// Runs arbitrary text as a script chunk in a sandboxed host (instruction
// budget, memory cap, no file or process access) and converts its results
// back into data values.

#include "fuzz/FuzzScriptHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScriptHost host;
    qV_ScriptHub& hub = *host.hub;
    const std::string code(reinterpret_cast<const char*>(data), size);
    qV_DataPtr value = hub.Evaluate(code, "=fuzz");
    // And back into the state: the converted value must push cleanly.
    qV_DataPtr echo = hub.Evaluate("return function(v) return v end");
    if (echo->GetKind() == Data_ScriptFunction) {
        qV_DataArray args;
        args.Push(std::move(value));
        hub.CallFunction(static_cast<qV_DataScriptFunction&>(*echo), &args);
    }
    hub.RunDeferredCalls();
    return 0;
}
