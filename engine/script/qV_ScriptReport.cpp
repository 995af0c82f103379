// Script error reports: the __breakpoint routine, its line hook and the
// reports for errors that never reach the message handler.

#include "engine/bus/qV_Mediator.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/math/qV_Whole.h"
#include "engine/script/qV_ScriptHub.h"
#include "engine/script/qV_ScriptHubInternal.h"

#include <cstdio>
#include <cstring>

using namespace qv_script;

namespace {

// Chunk and function names in reports: snippets are named after their whole
// source text.
constexpr size_t kMaxNameLength = 256;

// "(*temporary)" becomes "lb_asterisktemporary_rb".
std::string RewriteLocalName(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) {
        switch (*c) {
        case '(':
            out += "lb_";
            break;
        case ')':
            out += "_rb";
            break;
        case ' ':
            break;
        case '*':
            out += "asterisk";
            break;
        default:
            out.push_back(*c);
        }
    }
    return out;
}

std::string ErrorTextOfNumber(lua_State* L, int index) {
    char buffer[64];
    if (lua_isinteger(L, index))
        std::snprintf(buffer, sizeof buffer, LUA_INTEGER_FMT,
                      static_cast<LUAI_UACINT>(lua_tointeger(L, index)));
    else
        std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT,
                      static_cast<LUAI_UACNUMBER>(lua_tonumber(L, index)));
    return buffer;
}

} // namespace

int qV_ScriptHub::Breakpoint(lua_State* L) {
    qV_ScriptHub* hub = HubOf(L);
    const bool saved = hub->capActive_;
    hub->capActive_ = false;
    // Raises nothing; its C++ objects are gone when it returns. Called by a
    // script, where its listeners may run at once.
    try {
        hub->ReportFromFrame(L);
        hub->SendPendingReports();
    } catch (const std::exception& e) {
        Log("Error: can't build a script error report: %s", e.what());
    }
    hub->capActive_ = saved;
    return 0;
}

int qV_ScriptHub::MessageHandler(lua_State* L) {
    qV_ScriptHub* hub = HubOf(L);
    const bool saved = hub->capActive_;
    hub->capActive_ = false;
    // A message handler runs where the script state runs no hooks (an
    // error raised by the time limit is raised from inside one): no script
    // code here, the report waits until the error has unwound.
    try {
        hub->ReportFromFrame(L);
    } catch (const std::exception& e) {
        Log("Error: can't build a script error report: %s", e.what());
    }
    hub->capActive_ = saved;
    return 0;
}

void qV_ScriptHub::ReportFromFrame(lua_State* L) {
    qV_DataTable report;
    int level = 0;
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER) {
        size_t length = 0;
        const char* module = lua_tolstring(L, 1, &length);
        report.SetString("module", CutText(module, length));
        report.SetLong("line", qV_TruncateToInt<int64_t>(NarrowToFloat(L, 2)));
        if (!lineHookArmed_) {
            lineHookArmed_ = true;
            UpdateHook(L);
        }
        level = 1;
    } else {
        // As the message handler the frame holds the error value: keep its
        // text for the log line, since the handler returns nothing.
        lua_State* T = L;
        if (lua_type(T, 1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(T, 1, &length);
            lastErrorText_ = CutText(text, length);
        } else if (lua_type(T, 1) == LUA_TNUMBER) {
            lastErrorText_ = ErrorTextOfNumber(T, 1);
        } else {
            lastErrorText_ = std::string("(error object is a ") + luaL_typename(T, 1) + " value)";
        }
        // A script stopped because the program is quitting did not fail: its
        // one log line says so, and the game hears of no error.
        if (InterruptRequested()) return;
        report.SetString("crash", "1");
    }
    // A failing error listener would report its own error, and so on.
    if (sendingReport_) return;
    if (pendingReports_.size() >= kMaxPendingReports) return;

    qV_DataArray* callstack = report.AddArray("callstack");
    lua_Debug ar;
    // Every local of every level in one copy: a table shared by many levels
    // is shown once, long strings are cut.
    WithCopySession(kReportCopy, [&] {
        for (int count = 0; count < kMaxReportLevels && lua_getstack(L, level, &ar); ++level, ++count)
            callstack->Push(DescribeLevel(L, ar));
    });
    pendingReports_.push_back(std::move(report));
}

qV_DataPtr qV_ScriptHub::DescribeLevel(lua_State* L, lua_Debug& ar) {
    auto entry = std::make_unique<qV_DataTable>();
    lua_getinfo(L, "nSl", &ar);
    entry->SetString("funcname",
                     ar.name ? CutText(ar.name, std::strlen(ar.name), kMaxNameLength) : "unknown");
    entry->SetString("runtype", ar.what ? ar.what : "");
    entry->SetString("chunkname",
                     ar.source ? CutText(ar.source, std::strlen(ar.source), kMaxNameLength) : "");
    entry->SetInt("line", ar.currentline);
    auto locals = std::make_unique<qV_DataTable>();
    // After a stack overflow there may be no room to look at locals at all.
    for (int i = 1; lua_checkstack(L, 2); ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (!name) break;
        const std::string key = RewriteLocalName(name);
        qV_DataPtr value = PopValue(L);
        if (value->GetKind() == Data_Null)
            locals->SetString(key, "null");
        else
            locals->Set(key, std::move(value));
    }
    entry->Set("locals", std::move(locals));
    return entry;
}

void qV_ScriptHub::SendPendingReports() {
    if (pendingReports_.empty() || sendingReport_) return;
    std::vector<qV_DataTable> reports = std::move(pendingReports_);
    pendingReports_.clear();
    lua_State* L = state;
    for (qV_DataTable& report : reports) {
        // Listeners of a stopped call get a short time of their own.
        const HandlerClock clock = EnterHandler();
        SendReport(report);
        LeaveHandler(L, clock);
    }
}

void qV_ScriptHub::SendReport(qV_DataTable& report) {
    qV_Mediator* mediator = qV_Engine().mediator;
    if (!mediator || sendingReport_) return;
    sendingReport_ = true;
    try {
        mediator->Send(&qV_Msg::Event_Quovix_ScriptHub_Script_Error, &report);
    } catch (...) {
        sendingReport_ = false;
        throw;
    }
    sendingReport_ = false;
}

void qV_ScriptHub::ReportFailure(const std::string& text) {
    if (sendingReport_ || pendingReports_.size() >= kMaxPendingReports) return;
    // Shaped like the message handler's report: level 0 holds the error text.
    qV_DataTable report;
    report.SetString("crash", "1");
    qV_DataTable* level = report.AddArray("callstack")->PushTable();
    level->SetString("funcname", "unknown");
    level->SetString("runtype", "C");
    level->SetString("chunkname", "=[C]");
    level->SetInt("line", -1);
    qV_DataTable locals;
    locals.SetString("lb_asterisktemporary_rb", text);
    level->SetData("locals", locals);
    pendingReports_.push_back(std::move(report));
}

std::string qV_ScriptHub::StackListing(lua_State* L) const {
    std::string listing;
    lua_Debug ar;
    for (int level = 0; level < kMaxReportLevels && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sln", &ar);
        listing += ar.what ? ar.what : "";
        listing += '\t';
        // Chunk and function names are the script's: one line each whatever they hold.
        listing += ar.source ? EscapeLogText(CutText(ar.source, std::strlen(ar.source), kMaxNameLength)) : "";
        listing += '\t';
        listing += ar.name ? EscapeLogText(ar.name) : "unknown";
        listing += '\t';
        listing += std::to_string(ar.currentline);
        listing += "\t\n";
    }
    return listing;
}
