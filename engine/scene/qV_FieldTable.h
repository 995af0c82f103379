#pragma once
// The properties of an object kind as one table: each entry names the key,
// its value type (from the accessor), how the value is reached and what it
// does for authors. SetParams and GetParams walk the table; PropertyDocs is
// made from it, and through that the documentation generator and the
// developer-mode check of unknown keys read the same list. Every object's
// own keys (qV_Object) are such a table too.
//
// An entry either reaches a field in place, or goes through a getter and a
// setter where setting has effects (a sprite's frame moves its input
// rectangle). Setting walks the table in its order, so where one key's
// effect reads another (a video's playing starts with its endtrig), the
// table lists them in that order. An entry may further be read and
// reported only while a condition holds (a rectangle's sides, while the
// rectangle is set), be reported only in a full listing (qv.obj.Get), be
// reported and never set (a getter without setter), or carry a step that
// runs at its turn of every setting walk, given or not.

#include "engine/data/qV_Data.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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
// Any value, kept as a copy (user_data); null when there is none, which is
// not reported.
template <> struct qV_FieldValue<const qV_Data*> {
    static bool Read(const qV_DataTable& t, const std::string& key, const qV_Data*& v) {
        v = t.Get(key);
        return v != nullptr;
    }
    static void Write(qV_DataTable& t, const std::string& key, const qV_Data* v) {
        if (v) t.SetData(key, *v);
    }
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

// The filter bit of a key. A property table holds a few keys (an animated
// property one, every frame) while a table of fields may list forty: a key
// whose bit the table's filter lacks is surely absent, and its lookup (a
// string built and compared down the tree) is skipped. A set bit may be
// another key's: then the lookup runs as before.
constexpr uint64_t qV_KeyBit(std::string_view key) {
    uint32_t h = 2166136261u; // FNV-1a
    for (const char c : key)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return uint64_t{1} << ((h ^ (h >> 16)) & 63);
}

// Which keys a property table may hold, as bits of one word.
class qV_KeyFilter {
  public:
    explicit qV_KeyFilter(const qV_DataTable& t) {
        for (const auto& entry : t)
            bits |= qV_KeyBit(entry.first);
    }
    bool MayHave(uint64_t bit) const { return (bits & bit) != 0; }

  private:
    uint64_t bits = 0;
};

// Getter and setter of one value type; a null setter makes the key
// reported only.
template <class T, class V> struct qV_FieldAccess {
    V (*get)(const T&);
    void (*set)(T&, const V&);
};

template <class T> struct qV_Field {
    const char* name;
    std::variant<qV_FieldAccess<T, int32_t>, qV_FieldAccess<T, float>, qV_FieldAccess<T, bool>,
                 qV_FieldAccess<T, std::string>, qV_FieldAccess<T, qV_ScriptHandle>,
                 qV_FieldAccess<T, const qV_Data*>>
        access;
    const char* does;
    uint64_t bit = qV_KeyBit(name);
    // Read and reported only while this holds (null: always).
    bool (*present)(const T&) = nullptr;
    // Runs at the entry's turn of every setting walk, whether the table
    // held the key or not (null: nothing).
    void (*settle)(T&) = nullptr;
    // Reported only in a full listing (qv.obj.Get), not in the table a
    // copy (qv.obj.Clone) is set from.
    bool fullOnly = false;

    constexpr qV_Field When(bool (*condition)(const T&)) const {
        qV_Field f = *this;
        f.present = condition;
        return f;
    }
    constexpr qV_Field Then(void (*step)(T&)) const {
        qV_Field f = *this;
        f.settle = step;
        return f;
    }
    constexpr qV_Field OnlyInFullListing() const {
        qV_Field f = *this;
        f.fullOnly = true;
        return f;
    }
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

// A value reported and never set (a captureless lambda V get(const T&)).
template <class T, class Get>
constexpr qV_Field<T> qV_ReportedField(const char* name, Get, const char* does) {
    using V = std::remove_cvref_t<decltype(Get{}(std::declval<const T&>()))>;
    qV_FieldAccess<T, V> access{[](const T& t) -> V { return Get{}(t); }, nullptr};
    return {name, access, does};
}

// Reads every key of the table the property table holds, in the field
// table's order; true when any was read.
template <class T>
bool qV_ReadFields(std::span<const qV_Field<T>> fields, const qV_DataTable& table, T& object) {
    const qV_KeyFilter filter(table);
    bool any = false;
    for (const qV_Field<T>& field : fields) {
        if (filter.MayHave(field.bit) && (!field.present || field.present(object)))
            std::visit(
                [&](const auto& access) {
                    if (!access.set) return;
                    auto value = access.get(object);
                    if (!qV_FieldValue<decltype(value)>::Read(table, field.name, value)) return;
                    access.set(object, value);
                    any = true;
                },
                field.access);
        if (field.settle) field.settle(object);
    }
    return any;
}

// Reports the fields; `full` adds those only a full listing has.
template <class T>
void qV_WriteFields(std::span<const qV_Field<T>> fields, qV_DataTable& table, const T& object,
                    bool full = false) {
    for (const qV_Field<T>& field : fields) {
        if ((field.fullOnly && !full) || (field.present && !field.present(object))) continue;
        std::visit(
            [&](const auto& access) {
                const auto value = access.get(object);
                qV_FieldValue<std::remove_cvref_t<decltype(value)>>::Write(table, field.name, value);
            },
            field.access);
    }
}

// The type an author reads for a value type.
template <class V> constexpr const char* qV_FieldTypeName() {
    if constexpr (std::is_same_v<V, int32_t>) return "int";
    if constexpr (std::is_same_v<V, float>) return "number";
    if constexpr (std::is_same_v<V, bool>) return "bool";
    if constexpr (std::is_same_v<V, std::string>) return "string";
    if constexpr (std::is_same_v<V, qV_ScriptHandle>) return "function";
    return "any";
}

// What an author reads about the fields, in the table's order.
template <class T> std::vector<qV_PropertyDoc> qV_FieldDocs(std::span<const qV_Field<T>> fields) {
    std::vector<qV_PropertyDoc> docs;
    docs.reserve(fields.size());
    for (const qV_Field<T>& field : fields) {
        const char* type = std::visit(
            [](const auto& access) {
                return qV_FieldTypeName<decltype(access.get(std::declval<const T&>()))>();
            },
            field.access);
        docs.push_back({field.name, field.does, type});
    }
    return docs;
}
