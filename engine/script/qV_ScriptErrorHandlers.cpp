// xpcall with its message handler under the time limit.
//
// Lua runs a message handler at the point of the error, before the stack
// unwinds; for an error raised by a hook (the time limit stopping a loop)
// that point is inside the hook, where the state runs no hooks at all. A
// handler that loops there could never be stopped. So the script's handler
// runs after the error has unwound, as ordinary script code, with a short
// allowance when the call it belongs to was stopped. What the handler could
// still want from the error's point, the stack, is captured there as a
// traceback, and debug.traceback gives that one back while the handler runs.
//
// These functions are called by Lua: plain locals only, so that a script
// error may jump over them.

#include "engine/script/qV_ScriptHubInternal.h"

namespace {

// Registry key of the tracebacks of the handlers running now (innermost last).
char g_tracebacksKey;

// The message handler given to the protected call: remembers where the
// error was raised and passes the error value on. Upvalue 1 is the script's
// handler, upvalue 2 receives the traceback.
int CaptureTraceback(lua_State* L) {
    luaL_traceback(L, L, nullptr, 1);
    lua_replace(L, lua_upvalueindex(2));
    lua_settop(L, 1);
    return 1;
}

void PushTracebacks(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &g_tracebacksKey) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &g_tracebacksKey);
}

int FinishXpcall(lua_State* L, int status, lua_KContext extra) {
    if (status == LUA_OK || status == LUA_YIELD) return lua_gettop(L) - static_cast<int>(extra);
    // Stack: 1 function, 2 capture closure, 3 true, 4 error value.
    if (status != LUA_ERRRUN) {
        // Memory errors and errors while handling errors reach no handler.
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    luaL_checkstack(L, 8, "xpcall");
    const int error = lua_gettop(L);
    PushTracebacks(L);
    const int tracebacks = lua_gettop(L);
    const lua_Integer depth = static_cast<lua_Integer>(lua_rawlen(L, tracebacks)) + 1;
    lua_getupvalue(L, 2, 2);
    lua_rawseti(L, tracebacks, depth);
    lua_getupvalue(L, 2, 1);
    lua_pushvalue(L, error);

    qV_ScriptHub* hub = qv_script::HubOf(L);
    const qV_ScriptHub::HandlerClock clock = hub->EnterHandler();
    lua_pcall(L, 1, 1, 0); // its result, or its own error, is what xpcall returns
    hub->LeaveHandler(L, clock);

    lua_pushnil(L);
    lua_rawseti(L, tracebacks, depth);
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

int Xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_pushcclosure(L, &CaptureTraceback, 2);
    lua_replace(L, 2);
    lua_pushboolean(L, 1); // first result
    lua_pushvalue(L, 1);   // the function
    lua_rotate(L, 3, 2);   // both below the function's arguments
    const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, &FinishXpcall);
    return FinishXpcall(L, status, 2);
}

// debug.traceback: inside a running xpcall handler (and without a thread
// argument) the stack where that handler's error was raised.
int Traceback(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTHREAD) {
        luaL_checkstack(L, 4, "traceback");
        PushTracebacks(L);
        const lua_Integer depth = static_cast<lua_Integer>(lua_rawlen(L, -1));
        if (depth > 0) {
            const bool text = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER;
            if (!text && !lua_isnoneornil(L, 1)) {
                lua_pushvalue(L, 1); // other messages come back untouched
                return 1;
            }
            if (text) {
                lua_pushvalue(L, 1);
                lua_pushliteral(L, "\n");
            }
            lua_rawgeti(L, -(text ? 3 : 1), depth);
            if (text) lua_concat(L, 3);
            return 1;
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

void qv_script::InstallSafeErrorHandlers(lua_State* L) {
    lua_pushcfunction(L, &Xpcall);
    lua_setglobal(L, "xpcall");
    lua_getglobal(L, LUA_DBLIBNAME);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        lua_pushcclosure(L, &Traceback, 1);
        lua_setfield(L, -2, "traceback");
    }
    lua_pop(L, 1);
}
