#pragma once

#include <functional>
#include <memory>
#include <string>

// Handle of one compiled script value, shared between the data values that
// carry it. The script host provides the Lua implementation.
class qV_ScriptInterface {
  public:
    virtual std::string GetSource() const = 0;
    virtual bool IsInvalid() const = 0;
    // Whether other holds the same script value (script ==); handles of one
    // kind only compare with their own kind.
    virtual bool IsSameValue(const qV_ScriptInterface& other) const { return this == &other; }
    virtual ~qV_ScriptInterface() = default;
};

// Compiles a line of script code into a handle. The script host installs it
// when it starts; without a host, strings do not become functions.
using qV_ScriptCompiler = std::function<std::shared_ptr<qV_ScriptInterface>(const std::string& source)>;
void SetScriptCompiler(qV_ScriptCompiler compiler);
std::shared_ptr<qV_ScriptInterface> CompileScript(const std::string& source);
