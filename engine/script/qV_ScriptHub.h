#pragma once

#include "engine/data/qV_Data.h"
#include "engine/data/qV_ScriptCalls.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;
class qV_LuaScript;

// A native script function: reads the argument array, appends its results.
// The context pointer is the one given at registration (null in this engine).
using qV_NativeScriptFunction = void (*)(const qV_DataArray& args, void* context, qV_DataArray& results);

// What a script function's author needs to know, written beside its
// registration; docs/api.md is generated from these.
struct qV_FunctionDoc {
    const char* args = "";    // "name: string; keys: table (optional)"; "none"
    const char* returns = ""; // "bool"; "none"
    const char* does = "";    // one or two sentences
    const char* errors = "";  // the lines it logs, or "none"
};

// One registration as given: its names and its documentation.
struct qV_RegisteredFunction {
    std::string names;
    qV_FunctionDoc doc;
};

// Owns the engine's single Lua state: converts values both ways, compiles
// snippets, registers native functions, calls scripts with error protection,
// runs the deferred calls once per frame and reports script errors on the bus
// as "Event_Quovix_ScriptHub_Script_Error".
//
// Script errors never reach the caller: every call into scripts is protected,
// and host code that builds script values runs in protected mode too, so no
// Lua error unwinds through C++ frames. A memory cap applies while script code
// runs (not while the host converts values), and Lua's own stack limits stop
// runaway recursion; both end as reported script errors.
class qV_ScriptHub : public qV_ScriptCalls {
  public:
    struct DeferredCall {
        std::shared_ptr<qV_ScriptInterface> function;
        std::unique_ptr<qV_DataArray> params; // may be null
        std::string sender;
    };

    static constexpr size_t kDefaultMemoryLimit = size_t{256} << 20;
    // Deeper script tables or data values are cut off (become null / nil).
    static constexpr int kMaxValueDepth = 200;
    // Native functions take a handful of arguments; a call with more is
    // refused (the conversion compares every table with the arguments before it).
    static constexpr int kMaxNativeArguments = 256;
    // Error reports describe at most this many stack levels.
    static constexpr int kMaxReportLevels = 128;
    // After a call was stopped, each handler that runs for it (a message
    // handler of xpcall, an error listener) may run this long before it is
    // stopped too, and all of them together no longer than kHandlersTime.
    static constexpr double kHandlerAllowance = 0.25;
    static constexpr double kHandlersTime = 1.0;
    static constexpr int kMaxHandlerGrants = 16;
    // Error reports waiting to be sent; more are dropped.
    static constexpr size_t kMaxPendingReports = 256;

    qV_ScriptHub();
    ~qV_ScriptHub() override;
    qV_ScriptHub(const qV_ScriptHub&) = delete;
    qV_ScriptHub& operator=(const qV_ScriptHub&) = delete;

    // Pushes exactly one script value for value (null pointer: nil) onto L, a
    // thread of this hub's state. The caller makes room for one more slot.
    void PushValue(const qV_Data* value, lua_State* L);
    // Converts the value on top of L and pops it; Data_Null for an empty frame.
    [[nodiscard]] qV_DataPtr PopValue(lua_State* L);

    // Compiles a line of script code; the result is invalid when the text is
    // empty or does not compile.
    [[nodiscard]] std::unique_ptr<qV_DataScriptFunction> MakeFunction(const std::string& source);
    // names: separated by ";" and spaces; dotted names create nested tables.
    void RegisterFunction(const std::string& names, qV_NativeScriptFunction fn,
                          const qV_FunctionDoc& doc = {});
    // Every registration so far, in order (the API reference reads it).
    const std::vector<qV_RegisteredFunction>& RegisteredFunctions() const { return registered_; }
    // true when the call ran without error; args may be null.
    bool CallFunction(const qV_DataScriptFunction& fn, const qV_DataArray* args) override;
    // Callback convention: the function gets {sender = sender} followed by
    // copies of params. Deferred calls wait for RunDeferredCalls.
    bool CallWithSender(const qV_DataScriptFunction& fn, const std::string& sender,
                        const qV_DataArray* params, bool deferred) override;
    // Once per frame: runs the calls queued before this run started.
    void RunDeferredCalls() override;
    size_t DeferredCallCount() const { return deferredCalls.size(); }
    // Assigns a string to a global variable (raw, no metamethods).
    void SetGlobal(const std::string& name, const std::string& value) override;

    // Compiles and runs a chunk; false on a compile error (logged) or a
    // runtime error (reported like any script error).
    bool RunString(const std::string& code, const std::string& chunkName = "=script");
    // Like RunString, then converts the chunk's first result (Data_Null when
    // it fails or returns nothing).
    [[nodiscard]] qV_DataPtr Evaluate(const std::string& code, const std::string& chunkName = "=script");

    // Module code (qV_ScriptHubModules.cpp). LoadModule runs code in the
    // wrapper that sets the global table `name`; a compile error is logged, a
    // runtime error leaves the global as it was, silently.
    void LoadModule(const std::string& code, const std::string& name, const std::string& file = {});
    // The instance wrapper: the module's public table as a script value, or
    // a null value when compiling or running failed.
    [[nodiscard]] qV_DataPtr LoadModuleInstance(const std::string& code, const std::string& name,
                                                const std::string& file = {});

    // "file:line" of the script code that called the engine function now
    // running, empty outside script calls (developer warnings name it).
    [[nodiscard]] std::string CurrentScriptLine() const;
    // Pops a callback's compile error, telling the author in developer mode.
    void DropCallbackCompileError(const std::string& source);

    // Bytes the state may hold while script code runs.
    void SetMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }
    size_t GetMemoryLimit() const { return memoryLimit_; }
    size_t GetMemoryUsed() const { return memoryUsed_; }
    // What the memory cap still leaves to scripts.
    size_t GetMemoryLeft() const { return memoryUsed_ < memoryLimit_ ? memoryLimit_ - memoryUsed_ : 0; }
    // Instructions a top-level call may execute before it is stopped with an
    // error (0: no limit, the default). Counted in steps of a thousand.
    void SetInstructionLimit(uint64_t count);
    // Seconds a top-level call (with everything it calls) may run before it
    // is stopped as a reported script error; out-of-range values give the default.
    void SetTimeLimit(double seconds);
    double GetTimeLimit() const;
    static constexpr double kDefaultTimeLimit = 10.0;
    static constexpr double kMaxTimeLimit = 86400.0;
    // Stops running script code at once, and every script call after it:
    // the process is quitting. Safe to call from a signal handler.
    static void RequestInterrupt() noexcept;
    static void ClearInterrupt() noexcept;
    static bool InterruptRequested() noexcept;
    // For fuzzing, on top of what game scripts get anyway: no output, no
    // collector control.
    void EnableSandbox();
    // Makes the debugging global __breakpoint (reports on every executed
    // line) reachable; game scripts otherwise only get a stub that refuses.
    void EnableDebugGlobals();
    // Called now and then (at most every kWatchInterval) while one call runs
    // longer than kWatchAfter: the program may look for a user's quit
    // request there (and call RequestInterrupt). Must not run script code.
    void SetLongCallWatch(std::function<void()> watch) { longCallWatch_ = std::move(watch); }
    static constexpr double kWatchAfter = 0.25;
    static constexpr double kWatchInterval = 0.05;

    // For the engine's own library functions that run long inside one call
    // (pattern matching): why they must stop now, or null.
    const char* NativeStopReason();
    // Such a function stops: the call is stopped as if the hook had done it
    // (logged once, every further instruction raises). The caller raises.
    void StopFromNative(lua_State* L, const char* reason);
    // The same for a native function of the script interface that gives up
    // early: the script that called it stops at its next instruction.
    void StopCallingScript(const char* reason);
    // One log line per call for a pattern match that gave up.
    void ReportPatternGiveUp(const char* function, uint64_t steps, const char* pattern, size_t patternLength,
                             size_t subjectLength);

    // The time a handler of a stopped call gets (plain values, so that script
    // errors may pass over it). Leave restores what Enter changed.
    struct HandlerClock {
        std::chrono::steady_clock::time_point savedDeadline;
        uint64_t savedInstructions;
        bool granted;
    };
    HandlerClock EnterHandler();
    void LeaveHandler(lua_State* L, const HandlerClock& clock);

    lua_State* GetState() const { return state; }

    // Bounds of one conversion of script values into data values: the
    // arguments of one native call, or one error report. Scripts build small
    // tables that share subtables cheaply (t = {t, t} forty times over), so
    // what a copy may take is counted, not assumed.
    struct CopyLimits {
        size_t entries;         // values and table entries looked at
        size_t stringBytes;     // bytes of all strings together
        size_t stringLength;    // a longer string is cut (reports) or left out (calls)
        size_t repeatedEntries; // entries copied again for tables met before
        bool cutStrings;        // cut long strings instead of leaving them out
        bool repeatsAsText;     // beyond repeatedEntries such a table becomes a short text, not nil
    };
    static const CopyLimits kCallCopy;
    static const CopyLimits kReportCopy;
    static constexpr char kRepeatedTableText[] = "(a table shown above)";

  private:
    // Loads a module wrapper as a chunk; logs a compile error.
    bool CompileModule(const std::string& text, const std::string& name, const std::string& chunk);
    static void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize);
    static int Breakpoint(lua_State* L);
    // The message handler of the engine's own calls: builds the report and
    // leaves it for RunScript to send once the error has unwound.
    static int MessageHandler(lua_State* L);
    static int CallAdapter(lua_State* L);
    static void Hook(lua_State* L, lua_Debug* ar);

    // Runs the function below nargs arguments on L's stack under the memory cap
    // and the instruction budget; handler is the message handler's index.
    int RunScript(lua_State* L, int nargs, int nresults, int handler);
    // Logs (and, for errors the message handler did not see, reports) a failed
    // run whose error value is on top of L.
    void OnScriptFailure(lua_State* L, int status);
    // Runs body in protected mode as host code (no memory cap); the status of
    // the protected call.
    template <typename Body> int RunInHost(lua_State* L, int nresults, Body& body);
    bool Execute(const std::string& code, const std::string& chunkName, qV_DataPtr* firstResult);
    int RunNative(lua_State* L, qV_NativeScriptFunction fn, void* context);
    void PushRaw(const qV_Data* value, lua_State* L, int depth);
    struct CopySession;
    // Runs the conversion(s) of body under one copy session with the limits.
    template <typename Body> void WithCopySession(const CopyLimits& limits, Body&& body);
    qV_DataPtr PopAt(lua_State* L, int depth);
    qV_DataPtr PopTable(lua_State* L, int depth);
    qV_DataPtr PopEntries(lua_State* L, int depth);
    qV_DataPtr PopString(lua_State* L);
    // Counts one more value of the current copy; false once it is over.
    bool CountCopied();
    bool CopyOver() const;
    void LogCopyLimit(const char* what);
    // The error report routine behind __breakpoint, the message handler and
    // the line hook; the report is queued, SendPendingReports sends it.
    void ReportFromFrame(lua_State* L);
    // Sends the queued reports. Script listeners may run: only from where
    // script code runs with its hooks (never from a hook or a message handler).
    void SendPendingReports();
    qV_DataPtr DescribeLevel(lua_State* L, lua_Debug& ar);
    void SendReport(qV_DataTable& report);
    // A report for errors that never reached the message handler (memory,
    // errors while handling errors).
    void ReportFailure(const std::string& text);
    void LogModuleFailure(lua_State* L, int status, const std::string& name);
    std::string ErrorText(lua_State* L, int status) const;
    std::string StackListing(lua_State* L) const;
    void UpdateHook(lua_State* L);
    // Why the running script must stop now, or null; spends the instruction budget.
    const char* StopReason();
    void LogStop(const char* reason, const std::string& where);
    // "file:line" of the innermost script function running, empty if none.
    static std::string InnermostScriptLine(lua_State* L);
    // The call is stopped: every further instruction of thread L raises.
    void MarkStopped(lua_State* L, const char* reason);
    void WatchLongCall(std::chrono::steady_clock::time_point now);

    std::vector<DeferredCall> deferredCalls;
    lua_State* state = nullptr;

    std::shared_ptr<const void> alive_; // handles check it before touching the state
    size_t memoryLimit_ = kDefaultMemoryLimit;
    size_t memoryUsed_ = 0;
    bool capActive_ = false;     // true while script code runs, false in host code
    bool capForResults_ = false; // a native function's results count against the cap
    uint64_t instructionLimit_ = 0;
    uint64_t instructionsLeft_ = 0;
    std::chrono::steady_clock::duration timeLimit_ = std::chrono::seconds(10);
    std::chrono::steady_clock::time_point callStart_{};
    std::chrono::steady_clock::time_point deadline_{}; // what the hook compares with now
    std::chrono::steady_clock::time_point handlersEnd_{};
    std::chrono::steady_clock::time_point nextWatch_{};
    std::function<void()> longCallWatch_;
    bool stopped_ = false; // the running top-level call was stopped
    int handlerGrants_ = 0;
    bool patternGiveUpLogged_ = false;
    std::vector<qV_DataTable> pendingReports_;
    std::vector<qV_RegisteredFunction> registered_;
    bool stopLogged_ = false;
    bool closing_ = false;
    int callDepth_ = 0;
    bool lineHookArmed_ = false;
    bool sendingReport_ = false;
    bool depthWarned_ = false;
    CopySession* copy_ = nullptr;       // the conversion under way
    lua_State* nativeCaller_ = nullptr; // the thread whose native call runs
    std::string lastErrorText_;
};
