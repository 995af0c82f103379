// Runs arbitrary text as game script code through the real host: the game
// libraries, the whole qv.* interface over a scene, two frames of deferred
// calls and scene processing, with the memory cap and the time and
// instruction limits on.

#include "engine/facade/Quovix.h"
#include "fuzz/FuzzScriptHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScriptHost host;
    host.hub->RunString(std::string(reinterpret_cast<const char*>(data), size), "=fuzz");
    qV_FrameTime frame;
    frame.dt = 0.5f;
    for (int i = 0; i < 2; ++i) {
        host.hub->RunDeferredCalls();
        host.scene->Process(frame);
    }
    return 0;
}
