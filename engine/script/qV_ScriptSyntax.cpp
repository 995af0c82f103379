#include "engine/script/qV_ScriptSyntax.h"

#include <lua.hpp>

#include <cstdlib>

namespace {

// The parser's memory grows with the text; the checker reads files of a few
// megabytes at most, and a hostile one stops here.
constexpr size_t kParseMemoryCap = size_t{256} << 20;

struct Budget {
    size_t used = 0;
};

void* Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<Budget*>(ud);
    if (ptr) budget->used -= oldSize;
    if (newSize == 0) {
        std::free(ptr);
        return nullptr;
    }
    if (budget->used + newSize > kParseMemoryCap) {
        if (ptr) budget->used += oldSize;
        return nullptr;
    }
    void* grown = std::realloc(ptr, newSize);
    budget->used += grown ? newSize : (ptr ? oldSize : 0);
    return grown;
}

} // namespace

std::string qV_ScriptSyntaxError(const std::string& text, const std::string& chunk) {
    Budget budget;
    lua_State* L = lua_newstate(&Allocate, &budget);
    if (!L) return "not enough memory to compile";
    std::string error;
    if (luaL_loadbufferx(L, text.data(), text.size(), chunk.c_str(), "t") != LUA_OK)
        error = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "does not compile";
    lua_close(L);
    return error;
}

std::string qV_CallbackSyntaxError(const std::string& source) {
    // A leading '*' marks a callback text run as it is.
    const std::string body = !source.empty() && source[0] == '*' ? source.substr(1) : source;
    std::string error = qV_ScriptSyntaxError(kQvCallbackPrefix + body, "=callback");
    // "callback:1: ..." says nothing the caller does not know.
    if (error.rfind("callback:1: ", 0) == 0) error.erase(0, 12);
    return error;
}
