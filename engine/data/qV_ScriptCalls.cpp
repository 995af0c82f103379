/*
 * Keeps the installed script host in a function-local static pointer; installing swaps it and
 * returns the previous one.
 */
#include "engine/data/qV_ScriptCalls.h"

#include <utility>

namespace {
qV_ScriptCalls*& Installed() {
    static qV_ScriptCalls* host = nullptr;
    return host;
}
} // namespace

qV_ScriptCalls* qV_Scripts() {
    return Installed();
}

qV_ScriptCalls* qV_SetScriptCalls(qV_ScriptCalls* host) {
    return std::exchange(Installed(), host);
}
