// What game scripts may reach of Lua's own libraries. Game folders come from
// anywhere and the saver runs with the user's rights, so scripts get the
// language and its pure helpers, never processes, files or native code.

#include "engine/core/Log.h"
#include "engine/script/qV_ScriptHubInternal.h"

#include <initializer_list>
#include <string>
#include <vector>

using qv_script::LogUnavailable;

namespace {

// Removed functions stay callable: they log one line naming themselves and
// raise an ordinary script error, so content that uses one is told why.
int Unavailable(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    LogUnavailable(name);
    return luaL_error(L, "%s is not available to game scripts", name);
}

void SetStub(lua_State* L, int table, const char* field, const char* fullName) {
    lua_pushstring(L, fullName);
    lua_pushcclosure(L, &Unavailable, 1);
    lua_setfield(L, table, field);
}

// load() with the mode forced to text: binary chunks can crash the VM.
int TextOnlyLoad(lua_State* L) {
    if (lua_gettop(L) < 3) lua_settop(L, 3); // an explicit env argument stays as given
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Finalizers run at collection time, inside engine code and at shutdown,
// where no time limit can stop them: tables with "__gc" are refused.
int NoFinalizerSetMetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer) {
            LogUnavailable("setmetatable with __gc");
            return luaL_error(L, "__gc metamethods are not available to game scripts");
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void WrapGlobal(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

// Keeps the listed fields of the library table on top and turns every other
// function into a stub named library.field.
void FilterLibrary(lua_State* L, const char* library, std::initializer_list<const char*> keep) {
    const int table = lua_gettop(L);
    std::vector<std::string> removed;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) continue;
        const std::string field = lua_tostring(L, -1);
        bool kept = false;
        for (const char* name : keep)
            kept = kept || field == name;
        if (!kept) removed.push_back(field);
    }
    for (const std::string& field : removed)
        SetStub(L, table, field.c_str(), (std::string(library) + "." + field).c_str());
}

} // namespace

void qv_script::LogUnavailable(const char* name) {
    Log("Error: script called %s, which is not available to game scripts.", name);
}

void qv_script::InstallUnavailable(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    SetStub(L, lua_gettop(L), name, name);
    lua_pop(L, 1);
}

namespace qv_script {

void OpenGameLibraries(lua_State* L) {
    static const luaL_Reg kLibraries[] = {
        {"_G", luaopen_base},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& library : kLibraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    // Base functions that read files from disk past the file manager.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = lua_gettop(L);
    SetStub(L, globals, "dofile", "dofile");
    SetStub(L, globals, "loadfile", "loadfile");
    SetStub(L, globals, "require", "require");
    lua_settop(L, globals - 1);
    WrapGlobal(L, "load", &TextOnlyLoad);
    WrapGlobal(L, "setmetatable", &NoFinalizerSetMetatable);

    InstallCountedPatterns(L);
    InstallSafeErrorHandlers(L);

    lua_getglobal(L, LUA_OSLIBNAME);
    FilterLibrary(L, LUA_OSLIBNAME, {"time", "clock", "date", "difftime", "getenv"});
    lua_pop(L, 1);
    lua_getglobal(L, LUA_DBLIBNAME);
    FilterLibrary(L, LUA_DBLIBNAME, {"traceback"});
    lua_pop(L, 1);

    // io and package are never opened; their well-known functions answer
    // like the other removed ones.
    lua_newtable(L);
    for (const char* field :
         {"open", "popen", "lines", "read", "write", "close", "input", "output", "tmpfile", "type"})
        SetStub(L, lua_gettop(L), field, (std::string("io.") + field).c_str());
    lua_setglobal(L, LUA_IOLIBNAME);
    lua_newtable(L);
    SetStub(L, lua_gettop(L), "loadlib", "package.loadlib");
    SetStub(L, lua_gettop(L), "searchpath", "package.searchpath");
    lua_setglobal(L, LUA_LOADLIBNAME);
}

} // namespace qv_script
