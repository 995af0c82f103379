#pragma once

#include "engine/data/qV_Data.h"

#include <string>

// What the layers below the script host ask of it: the message bus calls its
// script listeners and publishes new message names, the scene calls handlers,
// the facade runs the frame's deferred calls. The host implements this and
// installs itself for as long as it lives (as it installs its compiler), so
// those layers never name it. Without a host nothing is called.
class qV_ScriptCalls {
  public:
    virtual ~qV_ScriptCalls() = default;
    // true when the call ran without error; args may be null.
    virtual bool CallFunction(const qV_DataScriptFunction& fn, const qV_DataArray* args) = 0;
    // Callback convention: the function gets {sender = sender} followed by
    // copies of params. Deferred calls wait for RunDeferredCalls.
    virtual bool CallWithSender(const qV_DataScriptFunction& fn, const std::string& sender,
                                const qV_DataArray* params, bool deferred) = 0;
    // Once per frame: runs the calls queued before this run started.
    virtual void RunDeferredCalls() = 0;
    // Assigns a string to a global variable (raw, no metamethods).
    virtual void SetGlobal(const std::string& name, const std::string& value) = 0;
};

// The installed host, or null.
qV_ScriptCalls* qV_Scripts();
// Installs host (null: none) and returns the one it replaces.
qV_ScriptCalls* qV_SetScriptCalls(qV_ScriptCalls* host);
