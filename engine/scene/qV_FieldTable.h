#pragma once
// The properties of an object kind as one table: each entry names the key,
// its value type (from the accessor), how the value is reached and what it
// does for authors. SetParams and GetParams walk the table; PropertyDocs is
// made from it, and through that the documentation generator and the
// developer-mode check of unknown keys read the same list.
//
// An entry either reaches a field in place, or goes through a getter and a
// setter where setting has effects (a sprite's frame moves its input
// rectangle). Setting walks the table in its order, so where one key's
// effect reads another (a video's playing starts with its endtrig), the
// table lists them in that order.

#include "engine/data/qV_Data.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// How one value type is read from and written to a property table.
template <class V> struct qV_FieldValue;

template <> struct qV_FieldValue<int32_t> {
    static bool Read(const qV_DataTable& t, const std::string& key, int32_t& v) { return t.ReadInt(key, v); }
    static void Write(qV_DataTable& t, const std::string& key, int32_t v) { t.SetInt(key, v); }
};
template <> struct qV_FieldValue<float> {
    static bool Read(const qV_DataTable& t, const std::string& key, float& v) { return t.ReadFloat(key, v); }
    static void Write(qV_DataTable& t, const std::string& key, float v) { t.SetFloat(key, v); }
};
template <> struct qV_FieldValue<bool> {
    static bool Read(const qV_DataTable& t, const std::string& key, bool& v) { return t.ReadBool(key, v); }
    static void Write(qV_DataTable& t, const std::string& key, bool v) { t.SetBool(key, v); }
};
template <> struct qV_FieldValue<std::string> {
    static bool Read(const qV_DataTable& t, const std::string& key, std::string& v) {
        return t.ReadString(key, v);
    }
    static void Write(qV_DataTable& t, const std::string& key, const std::string& v) { t.SetString(key, v); }
};
// A handler: a script function, or a line of code as text.
template <> struct qV_FieldValue<qV_ScriptHandle> {
    static bool Read(const qV_DataTable& t, const std::string& key, qV_ScriptHandle& v) {
        qV_DataScriptFunction fn;
        if (!t.ReadScriptFunction(key, fn)) return false;
        v = fn.GetHandle();
        return true;
    }
    static void Write(qV_DataTable& t, const std::string& key, const qV_ScriptHandle& v) {
        t.Set(key, std::make_unique<qV_DataScriptFunction>(v));
    }
};

// Getter and setter of one value type.
template <class T, class V> struct qV_FieldAccess {
    V (*get)(const T&);
    void (*set)(T&, const V&);
};

template <class T> struct qV_Field {
    const char* name;
    std::variant<qV_FieldAccess<T, int32_t>, qV_FieldAccess<T, float>, qV_FieldAccess<T, bool>,
                 qV_FieldAccess<T, std::string>, qV_FieldAccess<T, qV_ScriptHandle>>
        access;
    const char* does;
};

// A field reached in place: `at` is a captureless lambda returning a
// reference to it, e.g. [](qV_Text& t) -> auto& { return t.style.align; }.
template <class T, class At> constexpr qV_Field<T> qV_PlainField(const char* name, At, const char* does) {
    using V = std::remove_cvref_t<decltype(At{}(std::declval<T&>()))>;
    qV_FieldAccess<T, V> access{[](const T& t) -> V { return At{}(const_cast<T&>(t)); },
                                [](T& t, const V& v) { At{}(t) = v; }};
    return {name, access, does};
}

// A field set through a setter (captureless lambdas: V get(const T&) and
// void set(T&, V)).
template <class T, class Get, class Set>
constexpr qV_Field<T> qV_SetterField(const char* name, Get, Set, const char* does) {
    using V = std::remove_cvref_t<decltype(Get{}(std::declval<const T&>()))>;
    qV_FieldAccess<T, V> access{[](const T& t) -> V { return Get{}(t); },
                                [](T& t, const V& v) { Set{}(t, v); }};
    return {name, access, does};
}

// Reads every key of the table the property table holds, in the field
// table's order; true when any was read.
template <class T>
bool qV_ReadFields(std::span<const qV_Field<T>> fields, const qV_DataTable& table, T& object) {
    bool any = false;
    for (const qV_Field<T>& field : fields) {
        const std::string key = field.name;
        if (!table.Has(key)) continue;
        std::visit(
            [&](const auto& access) {
                auto value = access.get(object);
                if (!qV_FieldValue<decltype(value)>::Read(table, key, value)) return;
                access.set(object, value);
                any = true;
            },
            field.access);
    }
    return any;
}

template <class T>
void qV_WriteFields(std::span<const qV_Field<T>> fields, qV_DataTable& table, const T& object) {
    for (const qV_Field<T>& field : fields)
        std::visit(
            [&](const auto& access) {
                const auto value = access.get(object);
                qV_FieldValue<std::remove_cvref_t<decltype(value)>>::Write(table, field.name, value);
            },
            field.access);
}

// What an author reads about the fields, in the table's order.
template <class T> std::vector<qV_PropertyDoc> qV_FieldDocs(std::span<const qV_Field<T>> fields) {
    std::vector<qV_PropertyDoc> docs;
    docs.reserve(fields.size());
    for (const qV_Field<T>& field : fields)
        docs.push_back({field.name, field.does});
    return docs;
}
