// string.find, string.match, string.gmatch and string.gsub on the engine's
// own matcher (qV_PatternMatch), which counts its steps: a pattern that
// backtracks without end gives up with one log line and a script error, and
// the time limit and quit requests reach a match that runs long.
//
// These functions are called by Lua and raise Lua errors: their locals are
// plain values only (the matcher included), so nothing needs destroying
// when an error jumps out of them.

#include "engine/core/Log.h"
#include "engine/script/qV_PatternMatch.h"
#include "engine/script/qV_ScriptHubInternal.h"

#include <cctype>
#include <cstring>

using qv_pattern::Failure;
using qv_pattern::Matcher;

namespace {

const char* HubStopCheck(void* context) {
    return static_cast<qV_ScriptHub*>(context)->NativeStopReason();
}

// Raises the script error for a match that failed; returns only when the
// matcher did not fail.
void RaiseFailure(lua_State* L, const Matcher& m, const char* function, const char* p, size_t lp) {
    switch (m.failure) {
    case Failure::None:
        return;
    case Failure::Pattern:
        luaL_error(L, "%s", m.message);
        return;
    case Failure::Stopped:
        qv_script::HubOf(L)->StopFromNative(L, m.stopReason);
        luaL_error(L, "script stopped: %s", m.stopReason);
        return;
    case Failure::OutOfSteps:
        qv_script::HubOf(L)->ReportPatternGiveUp(function, m.stepsTaken, p, lp,
                                                 static_cast<size_t>(m.subjectEnd - m.subject));
        luaL_error(L, "%s gave up: the pattern takes too many steps on this subject", function);
        return;
    }
}

Matcher MakeMatcher(lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    return Matcher(s, ls, p, lp, qv_pattern::StepBudgetFor(ls), &HubStopCheck, qv_script::HubOf(L));
}

void PushOneCapture(lua_State* L, const Matcher& m, int i, const char* s, const char* e) {
    if (i >= m.level) {
        if (i != 0) luaL_error(L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s)); // the whole match
        return;
    }
    const qv_pattern::Capture& capture = m.captures[i];
    if (capture.length == qv_pattern::kUnfinished) luaL_error(L, "unfinished capture");
    if (capture.length == qv_pattern::kPosition)
        lua_pushinteger(L, static_cast<lua_Integer>(capture.start - m.subject) + 1);
    else
        lua_pushlstring(L, capture.start, static_cast<size_t>(capture.length));
}

// s null: no whole-match value when there are no captures (find).
int PushCaptures(lua_State* L, const Matcher& m, const char* s, const char* e) {
    const int count = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushOneCapture(L, m, i, s, e);
    return count;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    int64_t init = qv_pattern::RelativePosition(luaL_optinteger(L, 3, 1), ls);
    if (init < 1) init = 1;
    if (static_cast<uint64_t>(init) > static_cast<uint64_t>(ls) + 1) {
        lua_pushnil(L); // starts after the end: nothing to find
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || qv_pattern::HasNoSpecials(p, lp))) {
        const size_t from = static_cast<size_t>(init - 1);
        if (const char* at = qv_pattern::FindPlain(s + from, ls - from, p, lp)) {
            lua_pushinteger(L, static_cast<lua_Integer>(at - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + static_cast<ptrdiff_t>(lp)));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    Matcher m = MakeMatcher(L, s, ls, p, lp);
    const char* start = s + init - 1;
    do {
        const char* end = m.MatchAt(start, p);
        RaiseFailure(L, m, find ? "string.find" : "string.match", p, lp);
        if (end) {
            if (!find) return PushCaptures(L, m, start, end);
            lua_pushinteger(L, static_cast<lua_Integer>(start - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(end - s));
            return PushCaptures(L, m, nullptr, nullptr) + 2;
        }
    } while (start++ < m.subjectEnd && !anchor);
    lua_pushnil(L);
    return 1;
}

int StrFind(lua_State* L) {
    return FindOrMatch(L, true);
}

int StrMatch(lua_State* L) {
    return FindOrMatch(L, false);
}

// The iterator's state, kept in a full userdata beside the subject and the
// pattern (which keep the pointers valid).
struct GmatchState {
    size_t next;    // offset where the next search starts
    ptrdiff_t last; // end offset of the last match, -1 before the first
};

int GmatchStep(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    auto* state = static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    Matcher m = MakeMatcher(L, s, ls, p, lp);
    for (const char* start = s + state->next; start <= m.subjectEnd; ++start) {
        const char* end = m.MatchAt(start, p);
        RaiseFailure(L, m, "string.gmatch", p, lp);
        // An empty match right where the last one ended does not count.
        if (end && end - s != state->last) {
            state->next = static_cast<size_t>(end - s);
            state->last = end - s;
            return PushCaptures(L, m, start, end);
        }
    }
    state->next = ls + 1; // done: later calls find nothing at once
    return 0;
}

int StrGmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    auto* state = static_cast<GmatchState*>(lua_newuserdata(L, sizeof(GmatchState)));
    state->next = 0;
    state->last = -1;
    lua_pushcclosure(L, &GmatchStep, 3);
    return 1;
}

// A replacement string with %0..%9 and %%.
void AddReplacementText(lua_State* L, luaL_Buffer& b, const Matcher& m, const char* s, const char* e) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            luaL_addchar(&b, text[i]);
            continue;
        }
        ++i; // the character after '%' (the terminating zero at the end)
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            if (c != '%') luaL_error(L, "invalid use of '%c' in replacement string", '%');
            luaL_addchar(&b, '%');
        } else if (c == '0') {
            luaL_addlstring(&b, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(L, m, c - '1', s, e);
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(&b);
        }
    }
}

void AddReplacement(lua_State* L, luaL_Buffer& b, const Matcher& m, const char* s, const char* e, int kind) {
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int count = PushCaptures(L, m, s, e);
        lua_call(L, count, 1);
    } else if (kind == LUA_TTABLE) {
        PushOneCapture(L, m, 0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacementText(L, b, m, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {
        // nil or false: the match stays as it was
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&b);
}

int StrGsub(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int kind = lua_type(L, 3);
    const lua_Integer maxCount = luaL_optinteger(L, 4, static_cast<lua_Integer>(ls) + 1);
    luaL_argcheck(L,
                  kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Matcher m = MakeMatcher(L, src, ls, p, lp);
    const char* lastMatch = nullptr;
    lua_Integer count = 0;
    while (count < maxCount) {
        const char* end = m.MatchAt(src, p);
        RaiseFailure(L, m, "string.gsub", p, lp);
        if (end && end != lastMatch) {
            ++count;
            AddReplacement(L, b, m, src, end, kind);
            src = lastMatch = end;
        } else if (src < m.subjectEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(m.subjectEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

void qv_script::InstallCountedPatterns(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"find", &StrFind},
        {"match", &StrMatch},
        {"gmatch", &StrGmatch},
        {"gsub", &StrGsub},
    };
    lua_getglobal(L, LUA_STRLIBNAME);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg& f : kFunctions) {
            lua_pushcfunction(L, f.func);
            lua_setfield(L, -2, f.name);
        }
    }
    lua_pop(L, 1);
}
