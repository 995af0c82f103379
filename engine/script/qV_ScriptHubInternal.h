#pragma once

// Shared by the script host's implementation files only.

#include "engine/script/qV_ScriptHub.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

namespace qv_script {

// Opens the libraries game scripts may use (base, coroutine, table, string,
// math, utf8, a filtered os and debug.traceback); file, process and native
// code access is replaced by functions that log and raise.
void OpenGameLibraries(lua_State* L);
// The one log line of a script's call to a removed function.
void LogUnavailable(const char* name);
// Sets the global `name` to a function that logs that line and raises.
void InstallUnavailable(lua_State* L, const char* name);
// string.find, match, gmatch and gsub on the engine's counted matcher.
void InstallCountedPatterns(lua_State* L);
// xpcall whose message handler runs after the error has unwound, under the
// same limits as any script code, and the debug.traceback that goes with it.
void InstallSafeErrorHandlers(lua_State* L);

// Script text that reaches the log or a report: long texts are cut.
constexpr size_t kMaxErrorTextLength = size_t{1} << 14;
inline std::string CutText(const char* text, size_t length, size_t limit = kMaxErrorTextLength) {
    if (length <= limit) return std::string(text, length);
    return std::string(text, limit) + "... (" + std::to_string(length) + " bytes)";
}

// The hub is kept in the state's extra space, which every thread copies.
inline qV_ScriptHub*& HubOf(lua_State* L) {
    return *static_cast<qV_ScriptHub**>(lua_getextraspace(L));
}

template <typename Body> int ProtectedThunk(lua_State* L) {
    Body* body = static_cast<Body*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    return (*body)(L);
}

// Runs body(L) in protected mode so that a Lua error raised by an API call
// (a finalizer run by the collector, a full stack) ends as a status instead of
// unwinding through C++ frames. body returns its number of results and must
// keep only trivially destructible locals while it calls the Lua API. The
// caller makes room for two slots.
template <typename Body> int RunProtected(lua_State* L, int nresults, Body& body) {
    lua_pushcfunction(L, &ProtectedThunk<Body>);
    lua_pushlightuserdata(L, &body);
    return lua_pcall(L, 1, nresults, 0);
}

// Rounds like the cast, but defined for every double: beyond the largest float
// plus half its spacing the result is infinity.
inline float DoubleToFloat(double d) {
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    constexpr double kRoundsToInfinity = 3.4028235677973366e38;
    if (std::fabs(d) >= kRoundsToInfinity)
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Every number crossing the host is narrowed to a 32-bit float first.
inline float NarrowToFloat(lua_State* L, int index) {
    if (lua_isinteger(L, index)) return static_cast<float>(lua_tointeger(L, index));
    return DoubleToFloat(lua_tonumber(L, index));
}

} // namespace qv_script

struct qV_ScriptHub::CopySession {
    explicit CopySession(const CopyLimits& copyLimits) : limits(copyLimits) {}
    const CopyLimits& limits;
    size_t entries = 0;
    size_t stringBytes = 0;
    size_t repeated = 0;
    int repeating = 0; // > 0 while a table met before is copied again
    std::unordered_set<const void*> seen;
    bool warned = false;
};

template <typename Body> void qV_ScriptHub::WithCopySession(const CopyLimits& limits, Body&& body) {
    if (copy_) { // already inside one: it counts for both
        body();
        return;
    }
    CopySession session{limits};
    copy_ = &session;
    try {
        body();
    } catch (...) {
        copy_ = nullptr;
        throw;
    }
    copy_ = nullptr;
}

template <typename Body> int qV_ScriptHub::RunInHost(lua_State* L, int nresults, Body& body) {
    const bool saved = capActive_;
    capActive_ = capForResults_;
    const int status = qv_script::RunProtected(L, nresults, body);
    capActive_ = saved;
    return status;
}
