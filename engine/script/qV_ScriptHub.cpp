#include "engine/script/qV_ScriptHub.h"

#include "engine/core/Log.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/script/qV_LuaScript.h"
#include "engine/script/qV_ScriptHubInternal.h"
#include "engine/script/qV_ScriptSyntax.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

using namespace qv_script;

namespace {

// Instructions between two checks of the instruction budget.
constexpr int kCountStep = 1000;

int Panic(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    Log("Error: unprotected script error: %s", text);
    return 0; // Lua aborts
}

} // namespace

void* qV_ScriptHub::Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* hub = static_cast<qV_ScriptHub*>(ud);
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        hub->memoryUsed_ -= old;
        return nullptr;
    }
    // Only growth while script code runs is refused: Lua then collects and
    // retries, and finally raises a memory error inside the protected call.
    if (nsize > old && hub->capActive_ && hub->memoryUsed_ - old + nsize > hub->memoryLimit_) return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block) hub->memoryUsed_ = hub->memoryUsed_ - old + nsize;
    return block;
}

qV_ScriptHub::qV_ScriptHub() : alive_(std::make_shared<int>(0)) {
    // The bus, the scene and the facade reach scripts through this seam.
    qV_SetScriptCalls(this);
    state = lua_newstate(&Allocate, this);
    if (!state) {
        Log("Error: can't create the script state");
        return;
    }
    lua_atpanic(state, &Panic);
    HubOf(state) = this;
    OpenGameLibraries(state);
    // Reports on every executed line flood the log: developers only.
    InstallUnavailable(state, "__breakpoint");
    // The count hook is always on: it enforces the time limit and quit requests.
    UpdateHook(state);
    SetScriptCompiler([this](const std::string& source) -> std::shared_ptr<qV_ScriptInterface> {
        return MakeFunction(source)->GetHandle();
    });
}

qV_ScriptHub::~qV_ScriptHub() {
    // First: nothing below reaches a host that is going.
    if (qV_Scripts() == this) qV_SetScriptCalls(nullptr);
    deferredCalls.clear();
    closing_ = true; // whatever script code still runs while the state closes stops at once
    SetScriptCompiler(nullptr);
    alive_.reset(); // handles still around from now on leave the registry alone
    if (state) lua_close(state);
}

// --- compiling and calling -----------------------------------------------------

std::unique_ptr<qV_DataScriptFunction> qV_ScriptHub::MakeFunction(const std::string& source) {
    auto script = std::make_shared<qV_LuaScript>(source, state, alive_);
    if (!source.empty() && state && lua_checkstack(state, 2)) {
        const std::string text = kQvCallbackPrefix + (source[0] == '*' ? source.substr(1) : source);
        const bool saved = capActive_;
        capActive_ = false;
        if (luaL_loadbufferx(state, text.data(), text.size(), source.c_str(), "t") == LUA_OK)
            script->ref = luaL_ref(state, LUA_REGISTRYINDEX);
        else
            DropCallbackCompileError(source); // the handle stays invalid
        capActive_ = saved;
    }
    return std::make_unique<qV_DataScriptFunction>(std::move(script));
}

int qV_ScriptHub::RunScript(lua_State* L, int nargs, int nresults, int handler) {
    if (callDepth_ == 0) {
        instructionsLeft_ = instructionLimit_;
        callStart_ = std::chrono::steady_clock::now();
        deadline_ = callStart_ + timeLimit_;
        nextWatch_ = callStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(kWatchAfter));
        stopLogged_ = false;
        stopped_ = false;
        handlerGrants_ = 0;
        patternGiveUpLogged_ = false;
    }
    const bool saved = capActive_;
    capActive_ = true;
    ++callDepth_;
    const int status = lua_pcall(L, nargs, nresults, handler);
    capActive_ = saved;
    // Errors the message handler never saw (memory, errors while handling
    // errors) are reported here; the error value stays on top for the caller.
    if (status != LUA_OK && status != LUA_ERRRUN && handler != 0 && !InterruptRequested())
        ReportFailure(ErrorText(L, status));
    // Reports go out while the call still owns the clock: its listeners
    // are handlers of this call, not calls of their own.
    try {
        SendPendingReports();
    } catch (const std::exception& e) {
        Log("Error: can't send a script error report: %s", e.what());
    }
    --callDepth_;
    return status;
}

void qV_ScriptHub::OnScriptFailure(lua_State* L, int status) {
    Log("Error: you try to execute code - lua error: %s", ErrorText(L, status).c_str());
}

bool qV_ScriptHub::CallFunction(const qV_DataScriptFunction& fn, const qV_DataArray* args) {
    const auto* script = dynamic_cast<const qV_LuaScript*>(fn.GetHandle().get());
    if (!script || script->IsInvalid() || script->state != state) return false;
    lua_State* L = state;
    const int base = lua_gettop(L);
    const int count = args ? static_cast<int>(args->Size()) : 0;
    if (!lua_checkstack(L, count + 4)) {
        Log("Error: script stack is full, call skipped");
        return false;
    }
    lua_pushcfunction(L, &MessageHandler);
    script->PushValue(L);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        return false;
    }
    for (int i = 0; i < count; ++i)
        PushValue(args->elements[static_cast<size_t>(i)].get(), L);
    const int status = RunScript(L, count, LUA_MULTRET, base + 1);
    if (status != LUA_OK) OnScriptFailure(L, status);
    lua_settop(L, base);
    return status == LUA_OK;
}

bool qV_ScriptHub::CallWithSender(const qV_DataScriptFunction& fn, const std::string& sender,
                                  const qV_DataArray* params, bool deferred) {
    if (!fn.IsValid()) return false;
    if (deferred) {
        deferredCalls.push_back(
            {fn.GetHandle(), params ? std::make_unique<qV_DataArray>(*params) : nullptr, sender});
        return true;
    }
    qV_DataArray args;
    args.PushTable()->SetString("sender", sender);
    if (params)
        for (const auto& element : params->elements)
            args.Push(element ? element->Clone() : nullptr);
    return CallFunction(fn, &args);
}

void qV_ScriptHub::RunDeferredCalls() {
    if (deferredCalls.empty()) return;
    // Calls queued from inside these run next frame.
    std::vector<DeferredCall> calls = std::move(deferredCalls);
    deferredCalls.clear();
    for (DeferredCall& call : calls)
        CallWithSender(qV_DataScriptFunction(call.function), call.sender, call.params.get(), false);
}

bool qV_ScriptHub::Execute(const std::string& code, const std::string& chunkName, qV_DataPtr* firstResult) {
    if (!state || !lua_checkstack(state, 4)) return false;
    lua_State* L = state;
    const int base = lua_gettop(L);
    lua_pushcfunction(L, &MessageHandler);
    const bool saved = capActive_;
    capActive_ = false;
    const int loaded = luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t");
    capActive_ = saved;
    if (loaded != LUA_OK) {
        Log("Error: can't compile script %s: %s", chunkName.c_str(), ErrorText(L, loaded).c_str());
        lua_settop(L, base);
        return false;
    }
    const int status = RunScript(L, 0, firstResult ? 1 : 0, base + 1);
    if (status != LUA_OK)
        OnScriptFailure(L, status);
    else if (firstResult)
        *firstResult = PopValue(L);
    lua_settop(L, base);
    return status == LUA_OK;
}

bool qV_ScriptHub::RunString(const std::string& code, const std::string& chunkName) {
    return Execute(code, chunkName, nullptr);
}

qV_DataPtr qV_ScriptHub::Evaluate(const std::string& code, const std::string& chunkName) {
    qV_DataPtr result = std::make_unique<qV_Data>();
    Execute(code, chunkName, &result);
    return result;
}

std::string qV_ScriptHub::ErrorText(lua_State* L, int status) const {
    switch (lua_type(L, -1)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return CutText(text, length);
    }
    case LUA_TNUMBER: {
        char buffer[64];
        if (lua_isinteger(L, -1))
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(lua_tointeger(L, -1)));
        else
            std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, -1));
        return buffer;
    }
    case LUA_TNIL:
        // The message handler returns nothing; it kept the text for us.
        if (status == LUA_ERRRUN) return lastErrorText_;
        [[fallthrough]];
    default:
        return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }
}

// --- globals, hooks, limits ---------------------------------------------------------

void qV_ScriptHub::SetGlobal(const std::string& name, const std::string& value) {
    if (!state || !lua_checkstack(state, 4)) return;
    auto body = [&](lua_State* L) -> int {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushlstring(L, value.data(), value.size());
        lua_rawset(L, -3);
        return 0;
    };
    if (RunInHost(state, 0, body) != LUA_OK) {
        Log("Error: can't set the script global %s", name.c_str());
        lua_pop(state, 1);
    }
}

void qV_ScriptHub::SetInstructionLimit(uint64_t count) {
    instructionLimit_ = count;
    instructionsLeft_ = count;
}

void qV_ScriptHub::SetTimeLimit(double seconds) {
    if (!(seconds > 0.0) || seconds > kMaxTimeLimit) {
        Log("Warning: script time limit %g s is out of range; %g s is used.", seconds, kDefaultTimeLimit);
        seconds = kDefaultTimeLimit;
    }
    timeLimit_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

double qV_ScriptHub::GetTimeLimit() const {
    return std::chrono::duration<double>(timeLimit_).count();
}

namespace {
std::atomic<bool> g_interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

void qV_ScriptHub::RequestInterrupt() noexcept {
    g_interruptRequested.store(true, std::memory_order_relaxed);
}

void qV_ScriptHub::ClearInterrupt() noexcept {
    g_interruptRequested.store(false, std::memory_order_relaxed);
}

bool qV_ScriptHub::InterruptRequested() noexcept {
    return g_interruptRequested.load(std::memory_order_relaxed);
}

void qV_ScriptHub::UpdateHook(lua_State* L) {
    int mask = LUA_MASKCOUNT;
    if (lineHookArmed_) mask |= LUA_MASKLINE;
    lua_sethook(L, &Hook, mask, kCountStep);
    if (L != state) lua_sethook(state, &Hook, mask, kCountStep);
}

const char* qV_ScriptHub::NativeStopReason() {
    if (closing_) return "the script state is closing";
    if (InterruptRequested()) return "the program is quitting";
    if (callDepth_ == 0) return nullptr; // engine code between calls
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) return "time limit reached";
    if (now >= nextWatch_) WatchLongCall(now);
    return InterruptRequested() ? "the program is quitting" : nullptr;
}

const char* qV_ScriptHub::StopReason() {
    if (callDepth_ > 0 && instructionLimit_ > 0 && !closing_ && !InterruptRequested()) {
        if (instructionsLeft_ <= static_cast<uint64_t>(kCountStep)) {
            instructionsLeft_ = 0;
            return "instruction limit reached";
        }
        instructionsLeft_ -= static_cast<uint64_t>(kCountStep);
    }
    return NativeStopReason();
}

void qV_ScriptHub::WatchLongCall(std::chrono::steady_clock::time_point now) {
    nextWatch_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kWatchInterval));
    if (!longCallWatch_) return;
    try {
        longCallWatch_();
    } catch (...) {
        // Looking for input is a courtesy; the time limit still holds.
    }
}

void qV_ScriptHub::MarkStopped(lua_State* L, const char* reason) {
    LogStop(reason, InnermostScriptLine(L));
    if (!stopped_) {
        stopped_ = true;
        handlersEnd_ = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kHandlersTime));
    }
    // From now on every instruction raises, so a script cannot go on by
    // catching the error with pcall.
    const int mask = lua_gethookmask(L) | LUA_MASKCOUNT;
    if (lua_gethookcount(L) != 1) lua_sethook(L, &Hook, mask, 1);
    if (L != state && lua_gethookcount(state) != 1) lua_sethook(state, &Hook, mask, 1);
}

void qV_ScriptHub::StopFromNative(lua_State* L, const char* reason) {
    MarkStopped(L, reason);
}

void qV_ScriptHub::StopCallingScript(const char* reason) {
    if (nativeCaller_ && callDepth_ > 0) MarkStopped(nativeCaller_, reason);
}

qV_ScriptHub::HandlerClock qV_ScriptHub::EnterHandler() {
    HandlerClock clock{deadline_, instructionsLeft_, false};
    // Only the handlers of a stopped call need time of their own; a quit
    // request gives none.
    if (!stopped_ || callDepth_ == 0 || closing_ || InterruptRequested()) return clock;
    if (handlerGrants_ >= kMaxHandlerGrants) return clock;
    ++handlerGrants_;
    clock.granted = true;
    const auto allowance =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(kHandlerAllowance));
    deadline_ = std::min(allowance, handlersEnd_);
    if (instructionLimit_ > 0) instructionsLeft_ = std::min<uint64_t>(instructionLimit_, kCountStep * 100);
    return clock;
}

void qV_ScriptHub::LeaveHandler(lua_State* L, const HandlerClock& clock) {
    if (!clock.granted) return;
    deadline_ = clock.savedDeadline;
    instructionsLeft_ = clock.savedInstructions;
    // Back in the stopped call: its next instruction raises again.
    const int mask = lua_gethookmask(L) | LUA_MASKCOUNT;
    lua_sethook(L, &Hook, mask, 1);
    if (L != state) lua_sethook(state, &Hook, mask, 1);
}

void qV_ScriptHub::Hook(lua_State* L, lua_Debug* ar) {
    qV_ScriptHub* hub = HubOf(L);
    if (ar->event == LUA_HOOKCOUNT) {
        const int mask = lua_gethookmask(L);
        const char* reason = hub->StopReason();
        if (!reason) {
            if (lua_gethookcount(L) != kCountStep) lua_sethook(L, &Hook, mask, kCountStep);
            return;
        }
        hub->MarkStopped(L, reason);
        luaL_error(L, "script stopped: %s", reason); // only trivial locals here
        return;
    }
    if (ar->event == LUA_HOOKLINE && hub->lineHookArmed_) {
        const bool saved = hub->capActive_;
        hub->capActive_ = false;
        // Only queued: a report's listeners must not run inside a hook,
        // where the script state runs no hooks at all.
        try {
            hub->ReportFromFrame(L);
        } catch (const std::exception& e) {
            Log("Error: can't build a script error report: %s", e.what());
        }
        hub->capActive_ = saved;
    }
}

void qV_ScriptHub::LogStop(const char* reason, const std::string& where) {
    if (stopLogged_) return;
    stopLogged_ = true;
    // Where the stop caught it: the loop that ran long, not the call that
    // entered it.
    const std::string at = where.empty() ? std::string() : " It was running at " + where + ".";
    if (std::string(reason) == "time limit reached")
        Log("Error: a script call ran longer than %g s and was stopped.%s", GetTimeLimit(), at.c_str());
    else
        Log("Error: script stopped: %s.%s", reason, at.c_str());
}

void qV_ScriptHub::DropCallbackCompileError(const std::string& source) {
    // Silent in the saver: a handler that never runs is all it costs. An
    // author is told, since "scr.OnTick" and "scr.OnTick(" look right.
    if (qV_DevChecksOn()) {
        const char* error = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "";
        qV_DevWarn("callback:" + source, "the callback text \"" + EscapeLogText(source) +
                                             "\" does not compile (" + EscapeLogText(error) +
                                             "), so it never runs; write a call such as \"scr.OnTick()\".");
    }
    lua_pop(state, 1);
}

std::string qV_ScriptHub::CurrentScriptLine() const {
    return nativeCaller_ && callDepth_ > 0 ? InnermostScriptLine(nativeCaller_) : std::string();
}

std::string qV_ScriptHub::InnermostScriptLine(lua_State* L) {
    lua_Debug ar;
    // Native functions on top (a pattern match, a copy) have no line.
    for (int level = 0; level < 8 && lua_getstack(L, level, &ar); ++level)
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
    return {};
}

void qV_ScriptHub::ReportPatternGiveUp(const char* function, uint64_t steps, const char* pattern,
                                       size_t patternLength, size_t subjectLength) {
    if (patternGiveUpLogged_) return;
    patternGiveUpLogged_ = true;
    constexpr size_t kShown = 60;
    const std::string shown(pattern, std::min(patternLength, kShown));
    Log("Error: %s gave up after %llu steps: the pattern '%s%s' backtracks too much on a subject of %zu "
        "bytes; the script gets an error.",
        function, static_cast<unsigned long long>(steps), shown.c_str(), patternLength > kShown ? "..." : "",
        subjectLength);
}

void qV_ScriptHub::EnableSandbox() {
    // Beyond what game scripts get: no output, no collector control.
    static const char* const kSandbox = R"(
        os, debug, dofile, loadfile, collectgarbage, print = nil
        string.dump = nil
    )";
    RunString(kSandbox, "=sandbox");
}

void qV_ScriptHub::EnableDebugGlobals() {
    if (!state || !lua_checkstack(state, 2)) return;
    lua_pushcfunction(state, &Breakpoint);
    lua_setglobal(state, "__breakpoint");
}

// --- native functions --------------------------------------------------------------

void qV_ScriptHub::RegisterFunction(const std::string& names, qV_NativeScriptFunction fn,
                                    const qV_FunctionDoc& doc) {
    if (!state || !fn) return;
    registered_.push_back({names, doc});
    std::vector<std::vector<std::string>> paths;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t dot = token.find('.');; dot = token.find('.', start)) {
            parts.push_back(token.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        bool valid = true;
        for (const std::string& part : parts)
            valid = valid && !part.empty();
        if (valid)
            paths.push_back(std::move(parts));
        else
            Log("Error: can't register the script function '%s'", token.c_str());
        token.clear();
    };
    for (char c : names) {
        if (c == ';' || c == ' ')
            flush();
        else
            token.push_back(c);
    }
    flush();
    if (!lua_checkstack(state, 4)) return;

    auto body = [&](lua_State* L) -> int {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
        lua_pushlightuserdata(L, nullptr); // context
        lua_pushcclosure(L, &CallAdapter, 2);
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        for (const auto& path : paths) {
            lua_settop(L, 2);
            lua_pushvalue(L, 2);
            bool reachable = true;
            for (size_t i = 0; i + 1 < path.size() && reachable; ++i) {
                lua_pushlstring(L, path[i].data(), path[i].size());
                lua_rawget(L, -2);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    lua_newtable(L);
                    lua_pushlstring(L, path[i].data(), path[i].size());
                    lua_pushvalue(L, -2);
                    lua_rawset(L, -4);
                } else if (!lua_istable(L, -1)) {
                    Log("Error: can't register the script function under '%s': it is not a table",
                        path[i].c_str());
                    reachable = false;
                }
                lua_remove(L, -2);
            }
            if (!reachable) continue;
            lua_pushlstring(L, path.back().data(), path.back().size());
            lua_pushvalue(L, 1);
            lua_rawset(L, -3);
        }
        return 0;
    };
    if (RunInHost(state, 0, body) != LUA_OK) {
        Log("Error: can't register the script functions '%s'", names.c_str());
        lua_pop(state, 1);
    }
}

int qV_ScriptHub::CallAdapter(lua_State* L) {
    auto fn = reinterpret_cast<qV_NativeScriptFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    void* context = lua_touserdata(L, lua_upvalueindex(2));
    // Everything with a destructor lives and dies inside RunNative, which
    // raises no Lua error.
    return HubOf(L)->RunNative(L, fn, context);
}

int qV_ScriptHub::RunNative(lua_State* L, qV_NativeScriptFunction fn, void* context) {
    const bool saved = capActive_;
    capActive_ = false;
    const int count = lua_gettop(L);
    if (count > kMaxNativeArguments) {
        Log("Error: a native script function got %d arguments, at most %d are accepted", count,
            kMaxNativeArguments);
        capActive_ = saved;
        return 0;
    }
    // A loop of slow native calls runs few instructions, so the count hook
    // may not come round before the time limit has long passed: the limit
    // and a quit request are looked at on every call, before its arguments
    // are copied and before it runs.
    if (const char* reason = callDepth_ > 0 ? NativeStopReason() : nullptr) {
        MarkStopped(L, reason);
        capActive_ = saved;
        return 0;
    }
    int pushed = 0;
    lua_State* const outerCaller = nativeCaller_;
    nativeCaller_ = L;
    // Out of memory anywhere in here (the copies, the function, the results)
    // refuses this one call; it never ends the program.
    try {
        qV_DataArray args;
        args.elements.resize(static_cast<size_t>(count));
        // Only a large copy may have taken long enough to look at the clock
        // again: most calls copy a few values, and 100,000 of them in a row
        // spent a noticeable share of their time reading the clock.
        bool largeCopy = false;
        WithCopySession(kCallCopy, [&] {
            for (int i = count; i >= 1; --i) {
                lua_settop(L, i);
                args.elements[static_cast<size_t>(i - 1)] = PopValue(L);
            }
            largeCopy = copy_ && (copy_->entries >= 1024 || copy_->stringBytes >= (size_t{1} << 20));
        });
        qV_DataArray results;
        if (const char* reason = callDepth_ > 0 && largeCopy ? NativeStopReason() : nullptr) {
            MarkStopped(L, reason);
            nativeCaller_ = outerCaller;
            capActive_ = saved;
            return 0;
        }
        try {
            fn(args, context, results);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            Log("Error: native script function failed: %s", e.what());
            results.Clear();
        } catch (...) {
            Log("Error: native script function failed");
            results.Clear();
        }
        if (results.Size() > 0 && !lua_checkstack(L, static_cast<int>(results.Size()) + 3)) {
            Log("Error: too many results from a native script function (%u)", results.Size());
        } else {
            // Results count against the script memory cap like anything the
            // script makes itself.
            capForResults_ = saved;
            for (const auto& value : results.elements)
                PushValue(value.get(), L);
            capForResults_ = false;
            pushed = static_cast<int>(results.Size());
        }
    } catch (const std::bad_alloc&) {
        capForResults_ = false;
        lua_settop(L, 0);
        pushed = 0;
        Log("Error: out of memory in a native script function; the call is refused.");
    }
    nativeCaller_ = outerCaller;
    capActive_ = saved;
    return pushed;
}
