/*
 * Holds a script value through an integer key in the Lua registry and touches the registry only
 * while the weak pointer to the state's liveness has not expired. A handle that outlives its state
 * therefore neither pushes nor releases anything.
 */
#include "engine/script/qV_LuaScript.h"

#include <lua.hpp>

qV_LuaScript::qV_LuaScript(lua_State* L, lua_State* mainState, std::weak_ptr<const void> stateAlive)
    : state(mainState), stateAlive_(std::move(stateAlive)) {
    // luaL_ref pops the top value and returns its key; a nil on top gives LUA_REFNIL (-1), which
    // IsInvalid treats as no value. The key is kept against mainState because all threads share
    // one registry.
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

qV_LuaScript::qV_LuaScript(std::string src, lua_State* L, std::weak_ptr<const void> stateAlive)
    : state(L), source(std::move(src)), stateAlive_(std::move(stateAlive)) {}

qV_LuaScript::~qV_LuaScript() {
    // Once the state is closed the registry is gone, so the reference is left alone rather than
    // released.
    if (state && ref >= 0 && !stateAlive_.expired()) luaL_unref(state, LUA_REGISTRYINDEX, ref);
}

bool qV_LuaScript::IsInvalid() const {
    return ref < 0 || !state || stateAlive_.expired();
}

bool qV_LuaScript::PushValue(lua_State* L) const {
    if (IsInvalid() || !lua_checkstack(L, 1)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return true;
}

bool qV_LuaScript::IsSameValue(const qV_ScriptInterface& other) const {
    const auto* lua = dynamic_cast<const qV_LuaScript*>(&other);
    return lua && SameValue(*this, *lua);
}

bool qV_LuaScript::SameValue(const qV_LuaScript& a, const qV_LuaScript& b) {
    if (a.IsInvalid() || b.IsInvalid() || a.state != b.state) return false;
    // Two handles with one key hold the same value, so the stack is not touched.
    if (a.ref == b.ref) return true;
    lua_State* L = a.state;
    // Both values must fit on the stack before they are pushed; without room the answer is false.
    if (!lua_checkstack(L, 2)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.ref);
    // Raw: functions have no __eq, and a metamethod must not run here.
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}
