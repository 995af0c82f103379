// Value mapping between data values and script values.

#include "engine/core/Log.h"
#include "engine/math/qV_Whole.h"
#include "engine/script/qV_LuaScript.h"
#include "engine/script/qV_ScriptHub.h"
#include "engine/script/qV_ScriptHubInternal.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

using namespace qv_script;

namespace {

qV_DataPtr NumberValue(float f) {
    if (std::isfinite(f) && std::trunc(f) == f)
        return std::make_unique<qV_DataInt>(qV_TruncateToInt<int32_t>(f));
    if (std::isnan(f) || (f >= FLT_MIN && f <= FLT_MAX)) return std::make_unique<qV_DataFloat>(f);
    return std::make_unique<qV_DataDouble>(f);
}

// The key of a table entry as text: strings as they are, numbers as the
// script's own tostring writes them. false for keys of any other type.
bool KeyText(lua_State* L, int index, std::string& out) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out.assign(text, length);
        return true;
    }
    case LUA_TNUMBER: {
        // Formatted here: lua_tostring would turn the key into a string in place.
        char buffer[64];
        if (lua_isinteger(L, index)) {
            std::snprintf(buffer, sizeof buffer, LUA_INTEGER_FMT,
                          static_cast<LUAI_UACINT>(lua_tointeger(L, index)));
        } else {
            std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT,
                          static_cast<LUAI_UACNUMBER>(lua_tonumber(L, index)));
            if (buffer[std::strspn(buffer, "-0123456789")] == '\0')
                std::strncat(buffer, ".0", sizeof buffer - std::strlen(buffer) - 1);
        }
        out = buffer;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Calls: a few hundred thousand values are far beyond what any binding
// needs and still a bounded copy; strings are as long as the script memory
// cap lets them be anyway, so only their sum is bounded.
const qV_ScriptHub::CopyLimits qV_ScriptHub::kCallCopy = {
    size_t{1} << 20, size_t{64} << 20, size_t{64} << 20, size_t{1} << 16, false, false};
// Reports are read by people: shared tables shown again only while small,
// long strings cut.
const qV_ScriptHub::CopyLimits qV_ScriptHub::kReportCopy = {
    size_t{1} << 15, size_t{1} << 20, size_t{1} << 14, size_t{1} << 12, true, true};

bool qV_ScriptHub::CountCopied() {
    if (!copy_) return true;
    ++copy_->entries;
    // A large copy ends early when the program is quitting: nobody waits for
    // it; so does a call's copy once the call's time is up (a report's copy
    // is made after the time ran out, in an allowance of its own).
    if ((copy_->entries & 4095u) == 0 &&
        (InterruptRequested() || closing_ || (!copy_->limits.cutStrings && NativeStopReason()))) {
        copy_->entries = copy_->limits.entries + 1;
        copy_->warned = true;
        return false;
    }
    if (copy_->repeating > 0) ++copy_->repeated;
    if (copy_->entries <= copy_->limits.entries) return true;
    LogCopyLimit("more values than native code takes at once");
    return false;
}

bool qV_ScriptHub::CopyOver() const {
    return copy_ && copy_->entries > copy_->limits.entries;
}

void qV_ScriptHub::LogCopyLimit(const char* what) {
    if (!copy_ || copy_->warned) return;
    copy_->warned = true;
    Log("Error: a script value handed to the engine holds %s; the rest is left out (nil).", what);
}

// --- data value to script value --------------------------------------------------

void qV_ScriptHub::PushValue(const qV_Data* value, lua_State* L) {
    switch (value ? value->GetKind() : Data_Null) {
    case Data_Null:
        lua_pushnil(L);
        return;
    case Data_Bool:
        lua_pushboolean(L, value->GetBool());
        return;
    case Data_Int:
        lua_pushinteger(L, static_cast<const qV_DataInt*>(value)->value);
        return;
    case Data_Long:
        lua_pushinteger(L, static_cast<const qV_DataLong*>(value)->value);
        return;
    case Data_Float:
        lua_pushnumber(L, static_cast<const qV_DataFloat*>(value)->value);
        return;
    case Data_Double:
        lua_pushnumber(L, DoubleToFloat(static_cast<const qV_DataDouble*>(value)->value));
        return;
    case Data_ScriptFunction: {
        const auto* script = dynamic_cast<const qV_LuaScript*>(
            static_cast<const qV_DataScriptFunction*>(value)->GetHandle().get());
        if (!script || script->state != state || !script->PushValue(L)) lua_pushnil(L);
        return;
    }
    default:
        break;
    }
    // Strings and tables allocate, and an allocation may run a finalizer that
    // raises: build them in protected mode.
    if (!lua_checkstack(L, 3)) {
        Log("Error: script stack is full, value replaced by nil");
        lua_pushnil(L);
        return;
    }
    auto body = [this, value](lua_State* T) -> int {
        PushRaw(value, T, 0);
        return 1;
    };
    if (RunInHost(L, 1, body) != LUA_OK) {
        Log("Error: can't make a script value: %s",
            lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Runs inside RunProtected: raw pointers and iterators only.
void qV_ScriptHub::PushRaw(const qV_Data* value, lua_State* L, int depth) {
    if (!lua_checkstack(L, 3)) luaL_error(L, "stack overflow while building a value");
    const int kind = value ? value->GetKind() : Data_Null;
    if (kind == Data_String) {
        lua_pushstring(L,
                       static_cast<const qV_DataString*>(value)->value.c_str()); // up to the first zero byte
        return;
    }
    if (kind != Data_Array && kind != Data_Table) {
        PushValue(value, L);
        return;
    }
    if (depth >= kMaxValueDepth) {
        if (!depthWarned_)
            Log("Error: data value nested deeper than %d levels; the rest is nil", kMaxValueDepth);
        depthWarned_ = true;
        lua_pushnil(L);
        return;
    }
    if (kind == Data_Array) {
        const auto& elements = static_cast<const qV_DataArray*>(value)->elements;
        lua_createtable(L, static_cast<int>(elements.size()), 0);
        lua_Integer key = 1;
        for (const auto& element : elements) {
            PushRaw(element.get(), L, depth + 1);
            lua_rawseti(L, -2, key++);
        }
        return;
    }
    const auto& entries = static_cast<const qV_DataTable*>(value)->entries;
    lua_createtable(L, 0, static_cast<int>(entries.size()));
    for (const auto& entry : entries) {
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        PushRaw(entry.second.get(), L, depth + 1);
        lua_rawset(L, -3);
    }
}

// --- script value to data value --------------------------------------------------

qV_DataPtr qV_ScriptHub::PopValue(lua_State* L) {
    if (lua_gettop(L) == 0) return std::make_unique<qV_Data>();
    const bool saved = capActive_;
    capActive_ = false;
    depthWarned_ = false;
    qV_DataPtr result;
    WithCopySession(kCallCopy, [&] { result = PopAt(L, 0); });
    capActive_ = saved;
    return result;
}

qV_DataPtr qV_ScriptHub::PopString(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Data strings end at the first zero byte; a long string is looked at
    // only as far as the copy may take of it.
    if (copy_) {
        const CopyLimits& limits = copy_->limits;
        const size_t left =
            copy_->stringBytes < limits.stringBytes ? limits.stringBytes - copy_->stringBytes : 0;
        const size_t allowed = std::min(limits.stringLength, left);
        if (const void* zero = std::memchr(text, 0, std::min(length, allowed + 1)))
            length = static_cast<size_t>(static_cast<const char*>(zero) - text);
        if (length > allowed) {
            if (!limits.cutStrings) {
                LogCopyLimit("more text than native code takes at once");
                return std::make_unique<qV_Data>();
            }
            copy_->stringBytes += allowed;
            std::string cut(text, allowed);
            cut += "... (" + std::to_string(length) + " bytes)";
            return std::make_unique<qV_DataString>(std::move(cut));
        }
        copy_->stringBytes += length;
        return std::make_unique<qV_DataString>(std::string(text, length));
    }
    return std::make_unique<qV_DataString>(std::string(text, strnlen(text, length)));
}

qV_DataPtr qV_ScriptHub::PopAt(lua_State* L, int depth) {
    qV_DataPtr result;
    if (!CountCopied()) {
        lua_pop(L, 1);
        return std::make_unique<qV_Data>();
    }
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        result = std::make_unique<qV_DataBool>(lua_toboolean(L, -1) != 0);
        break;
    case LUA_TNUMBER:
        result = NumberValue(NarrowToFloat(L, -1));
        break;
    case LUA_TSTRING:
        result = PopString(L);
        break;
    case LUA_TTABLE:
        return PopTable(L, depth);
    case LUA_TFUNCTION:
        // The handle takes the function off the stack.
        return std::make_unique<qV_DataScriptFunction>(std::make_shared<qV_LuaScript>(L, state, alive_));
    default:
        result = std::make_unique<qV_Data>();
        break; // nil, userdata, threads
    }
    lua_pop(L, 1);
    return result;
}

qV_DataPtr qV_ScriptHub::PopTable(lua_State* L, int depth) {
    const int top = lua_gettop(L);
    // A table equal to a value lower in the frame is being converted already.
    for (int i = 2; i < top; ++i) {
        if (lua_rawequal(L, i, top)) {
            LogLines("Error: infinite loop while serialization:\n%s", StackListing(L).c_str());
            lua_pop(L, 1);
            return std::make_unique<qV_Data>();
        }
    }
    if (depth >= kMaxValueDepth || !lua_checkstack(L, 4)) {
        if (!depthWarned_ && depth >= kMaxValueDepth)
            Log("Error: script table nested deeper than %d levels; the rest is nil", kMaxValueDepth);
        depthWarned_ = true;
        lua_pop(L, 1);
        return std::make_unique<qV_Data>();
    }
    // A table met before in this copy (shared, not an ancestor) is copied
    // again while such copies stay small; then reports name it, calls leave
    // it out.
    bool repeat = false;
    if (copy_ && !copy_->seen.insert(lua_topointer(L, top)).second) {
        if (copy_->repeated >= copy_->limits.repeatedEntries) {
            lua_pop(L, 1);
            if (copy_->limits.repeatsAsText) return std::make_unique<qV_DataString>(kRepeatedTableText);
            LogCopyLimit("one table under too many keys");
            return std::make_unique<qV_Data>();
        }
        repeat = true;
        ++copy_->repeating;
    }
    qV_DataPtr result = PopEntries(L, depth);
    if (repeat) --copy_->repeating;
    return result;
}

qV_DataPtr qV_ScriptHub::PopEntries(lua_State* L, int depth) {
    // A sequence's length, to size an array at once (a hint only: a border
    // of a table with holes may be far beyond its entries, hence the cap).
    const size_t lengthHint = std::min<size_t>(lua_rawlen(L, -1), 4096);
    lua_pushnil(L);
    if (!lua_next(L, -2)) {
        lua_pop(L, 1);
        return std::make_unique<qV_DataTable>();
    }
    qV_DataPtr result;
    // Over the copy's limits the walk ends early; the key is still on the stack then.
    bool cut = false;
    if (lua_type(L, -2) == LUA_TSTRING) {
        auto table = std::make_unique<qV_DataTable>();
        std::string key;
        do {
            // Keys that are neither strings nor numbers have no name: skipped.
            if (KeyText(L, -2, key)) {
                table->Set(key, PopAt(L, depth + 1));
            } else {
                lua_pop(L, 1);
                (void)CountCopied();
            }
            cut = CopyOver();
        } while (!cut && lua_next(L, -2));
        result = std::move(table);
    } else {
        auto array = std::make_unique<qV_DataArray>();
        array->elements.reserve(lengthHint);
        do {
            array->Push(PopAt(L, depth + 1));
            cut = CopyOver();
        } while (!cut && lua_next(L, -2));
        result = std::move(array);
    }
    lua_pop(L, cut ? 2 : 1);
    return result;
}
