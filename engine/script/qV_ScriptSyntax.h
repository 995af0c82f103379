#pragma once

// Whether game script text compiles the way the engine compiles it, without
// running any of it (for checking a game folder before it runs). Each
// answers empty when the text compiles, else Lua's message naming the line.

#include <string>

// What callbacks (an "endtrig", a handler text) are compiled with in front:
// their arguments.
inline constexpr const char* kQvCallbackPrefix = "local __q = {...}; local qv_params = __q[1]; ";

// A module's code, wrapped as the engine wraps it; messages name `file`
// ("assets/scr/mod_scr.lua:4: ...").
[[nodiscard]] std::string qV_ModuleSyntaxError(const std::string& code, const std::string& name,
                                               const std::string& file);
// A callback text such as "scr.OnTick()".
[[nodiscard]] std::string qV_CallbackSyntaxError(const std::string& source);
// Any chunk, under Lua's chunk name `chunk` ("@file" names a file).
[[nodiscard]] std::string qV_ScriptSyntaxError(const std::string& text, const std::string& chunk);
