#pragma once

#include "engine/data/qV_ScriptInterface.h"

#include <cstdint>
#include <memory>
#include <string>

struct lua_State;

// A script value kept alive by a reference in the Lua registry: a compiled
// snippet, a function handed over by a script, or a module instance.
class qV_LuaScript : public qV_ScriptInterface {
  public:
    // Takes the value on top of L's stack (L: any thread of mainState) into the
    // registry and pops it. stateAlive expires when the state is closed; from
    // then on the handle is invalid and its destructor leaves the registry alone.
    qV_LuaScript(lua_State* L, lua_State* mainState, std::weak_ptr<const void> stateAlive);
    // Keeps the source; ref stays -1 until someone stores a value.
    qV_LuaScript(std::string source, lua_State* L, std::weak_ptr<const void> stateAlive);
    ~qV_LuaScript() override;
    qV_LuaScript(const qV_LuaScript&) = delete;
    qV_LuaScript& operator=(const qV_LuaScript&) = delete;

    std::string GetSource() const override { return source; }
    bool IsInvalid() const override;
    bool IsSameValue(const qV_ScriptInterface& other) const override;

    // Pushes the referenced value onto L (a thread of the same state) and
    // returns true; pushes nothing and returns false when invalid.
    bool PushValue(lua_State* L) const;
    // Raw equality (==) of the two referenced values.
    static bool SameValue(const qV_LuaScript& a, const qV_LuaScript& b);

    int32_t ref = -1;
    lua_State* state = nullptr; // the main state; not owned
    std::string source;

  private:
    std::weak_ptr<const void> stateAlive_;
};
