#pragma once
// Argument and result helpers shared by the qv.* bindings. Bindings read
// qV_Data arguments and push qV_Data results; nothing here knows Lua.

#include "engine/data/qV_Data.h"
#include "engine/data/qV_ScriptInterface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv_api {

// The argument at index, or a null value when the call gave fewer.
inline const qV_Data& Arg(const qV_DataArray& args, uint32_t index) {
    static const qV_Data kNull;
    const qV_Data* value = args.GetAt(index);
    return value ? *value : kNull;
}

inline bool HasArg(const qV_DataArray& args, uint32_t index) {
    return Arg(args, index).GetKind() != Data_Null;
}

inline bool IsNumber(const qV_Data& value) {
    return value.GetKind() == Data_Int || value.GetKind() == Data_Float || value.GetKind() == Data_Double;
}

// The argument as text; a missing argument reads as the empty string.
inline std::string StringArg(const qV_DataArray& args, uint32_t index) {
    return Arg(args, index).GetString();
}

// Numbers and flags with a default for a missing or nil argument; other
// kinds convert by the value family's own rules.
inline float FloatArg(const qV_DataArray& args, uint32_t index, float fallback = 0.0f) {
    const qV_Data& value = Arg(args, index);
    return value.GetKind() == Data_Null ? fallback : value.GetFloat();
}

inline int32_t IntArg(const qV_DataArray& args, uint32_t index, int32_t fallback = 0) {
    const qV_Data& value = Arg(args, index);
    return value.GetKind() == Data_Null ? fallback : value.GetInt();
}

inline bool BoolArg(const qV_DataArray& args, uint32_t index, bool fallback = false) {
    const qV_Data& value = Arg(args, index);
    return value.GetKind() == Data_Null ? fallback : value.GetBool();
}

// A key-value table argument, or nullptr.
inline const qV_DataTable* TableArg(const qV_DataArray& args, uint32_t index) {
    return Arg(args, index).AsTable();
}

// Callback convention: a function as it is, anything else compiled as a line
// of script code (an empty text gives an invalid function).
inline std::shared_ptr<qV_ScriptInterface> CallbackArg(const qV_DataArray& args, uint32_t index) {
    const qV_Data& value = Arg(args, index);
    if (value.GetKind() == Data_ScriptFunction)
        return static_cast<const qV_DataScriptFunction&>(value).GetHandle();
    return CompileScript(value.GetString());
}

inline void PushFloat(qV_DataArray& results, float value) {
    results.Push(std::make_unique<qV_DataFloat>(value));
}
inline void PushInt(qV_DataArray& results, int32_t value) {
    results.PushInt(value);
}
inline void PushBool(qV_DataArray& results, bool value) {
    results.PushBool(value);
}
inline void PushString(qV_DataArray& results, const std::string& value) {
    results.PushString(value);
}

} // namespace qv_api
