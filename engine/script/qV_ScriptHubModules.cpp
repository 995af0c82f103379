// Module code: the wrappers that give a module's code its public and private
// tables, as a global table or as an instance handed back to the caller.

#include "engine/script/qV_ScriptHub.h"

#include "engine/core/Log.h"
#include "engine/script/qV_LuaScript.h"
#include "engine/script/qV_ScriptHubInternal.h"
#include "engine/script/qV_ScriptSyntax.h"

namespace {

const char* kInstanceInit = "__LoadLuaModuleToTable_init";

// The wrapper's head shares the code's first line, so script error line
// numbers are those of the module file.
std::string Body(const std::string& code) {
    return "local public = {}; local private = {}; " + code + "\nreturn public;\nend;\n";
}

// Errors and tracebacks name the module's file ("assets/scr/mod_scr.lua:12:")
// rather than its name; Lua shows a chunk name starting with '@' as it is.
std::string ChunkName(const std::string& name, const std::string& file) {
    return file.empty() ? name : "@" + file;
}

std::string ModuleText(const std::string& code, const std::string& name) {
    return "function __" + name + "_init () " + Body(code) + name + "= __" + name + "_init ()\n";
}

} // namespace

bool qV_ScriptHub::CompileModule(const std::string& text, const std::string& name, const std::string& chunk) {
    lua_State* L = state;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) == LUA_OK) return true;
    const char* error = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    Log("Error: module %s try to compile - lua error: %s", name.c_str(), error);
    return false;
}

// A module's top level that fails stops half-way, with its global or
// instance never made: one line names the file and line, so the author
// sees why "scr" is nil later. A stop by the time limit or a quit request
// has been logged already.
void qV_ScriptHub::LogModuleFailure(lua_State* L, int status, const std::string& name) {
    if (stopLogged_ || InterruptRequested()) return;
    Log("Error: module %s failed while loading (outside its functions): %s; the rest of the module did not "
        "run.",
        name.c_str(), ErrorText(L, status).c_str());
}

std::string qV_ModuleSyntaxError(const std::string& code, const std::string& name, const std::string& file) {
    return qV_ScriptSyntaxError(ModuleText(code, name), ChunkName(name, file));
}

void qV_ScriptHub::LoadModule(const std::string& code, const std::string& name, const std::string& file) {
    lua_State* L = state;
    const int base = lua_gettop(L);
    const std::string text = ModuleText(code, name);
    // A runtime error leaves the global as it was.
    if (CompileModule(text, name, ChunkName(name, file))) {
        const int status = RunScript(L, 0, 0, 0);
        if (status != LUA_OK) LogModuleFailure(L, status, name);
    }
    lua_settop(L, base);
}

qV_DataPtr qV_ScriptHub::LoadModuleInstance(const std::string& code, const std::string& name,
                                            const std::string& file) {
    lua_State* L = state;
    const int base = lua_gettop(L);
    const std::string text =
        std::string("function ") + kInstanceInit + " () " + Body(code) + "return " + kInstanceInit + " ();\n";
    qV_DataPtr result = std::make_unique<qV_Data>();
    if (CompileModule(text, name, ChunkName(name, file))) {
        const int status = RunScript(L, 0, 1, 0);
        if (status == LUA_OK)
            result =
                std::make_unique<qV_DataScriptFunction>(std::make_shared<qV_LuaScript>(L, state, alive_));
        else
            LogModuleFailure(L, status, name);
    }
    lua_settop(L, base);
    return result;
}
