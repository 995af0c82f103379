#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Kind codes of the fields of a binary record.
enum qV_FieldKind : uint8_t {
    FieldKind_U8 = 1,
    FieldKind_I8 = 2,
    FieldKind_I16 = 3,
    FieldKind_U16 = 4,
    FieldKind_I32 = 5,
    FieldKind_U32 = 6,
    FieldKind_Float = 7,
    FieldKind_String = 8,
    FieldKind_Vector8 = 9,
    FieldKind_Vector16 = 10,
    FieldKind_Vector32 = 11,
    FieldKind_Objects8 = 12,
    FieldKind_Objects16 = 13,
    FieldKind_Objects32 = 14,
    FieldKind_Embedded = 15,
    FieldKind_Owned = 16,
    FieldKind_StringPtr = 21,
    FieldKind_VectorPtr8 = 22,
    FieldKind_VectorPtr16 = 23,
    FieldKind_VectorPtr32 = 24,
    FieldKind_Map8 = 31,
    FieldKind_Map16 = 32,
    FieldKind_Map32 = 33,
};

namespace qv_serial {

// The C++ type a scalar kind (1 to 8) is stored in.
template <class E> constexpr uint8_t KindOf() {
    if constexpr (std::is_same_v<E, uint8_t>)
        return FieldKind_U8;
    else if constexpr (std::is_same_v<E, int8_t>)
        return FieldKind_I8;
    else if constexpr (std::is_same_v<E, int16_t>)
        return FieldKind_I16;
    else if constexpr (std::is_same_v<E, uint16_t>)
        return FieldKind_U16;
    else if constexpr (std::is_same_v<E, int32_t>)
        return FieldKind_I32;
    else if constexpr (std::is_same_v<E, uint32_t>)
        return FieldKind_U32;
    else if constexpr (std::is_same_v<E, float>)
        return FieldKind_Float;
    else if constexpr (std::is_same_v<E, std::string>)
        return FieldKind_String;
    else
        return 0;
}

inline bool IsScalarKind(uint8_t kind) {
    return kind >= FieldKind_U8 && kind <= FieldKind_String;
}

// Fewest bytes one value of a scalar kind takes (a string: its length byte
// and at least one byte of text).
inline size_t MinEncodedSize(uint8_t kind) {
    switch (kind) {
    case FieldKind_U8:
    case FieldKind_I8:
        return 1;
    case FieldKind_I16:
    case FieldKind_U16:
    case FieldKind_String:
        return 2;
    default:
        return 4;
    }
}

// Width in bytes of the count that leads a vector or map of this kind.
inline int CountWidth(uint8_t kind) {
    switch (kind) {
    case FieldKind_Vector8:
    case FieldKind_Objects8:
    case FieldKind_VectorPtr8:
    case FieldKind_Map8:
        return 1;
    case FieldKind_Vector16:
    case FieldKind_Objects16:
    case FieldKind_VectorPtr16:
    case FieldKind_Map16:
        return 2;
    default:
        return 4;
    }
}

template <class E> struct TypeTag { using type = E; };

// Calls f(TypeTag<E>{}) with the C++ type of a scalar kind; false for a kind
// outside 1 to 8.
template <class F> bool WithScalarType(uint8_t kind, F&& f) {
    switch (kind) {
    case FieldKind_U8:
        return f(TypeTag<uint8_t>{});
    case FieldKind_I8:
        return f(TypeTag<int8_t>{});
    case FieldKind_I16:
        return f(TypeTag<int16_t>{});
    case FieldKind_U16:
        return f(TypeTag<uint16_t>{});
    case FieldKind_I32:
        return f(TypeTag<int32_t>{});
    case FieldKind_U32:
        return f(TypeTag<uint32_t>{});
    case FieldKind_Float:
        return f(TypeTag<float>{});
    case FieldKind_String:
        return f(TypeTag<std::string>{});
    default:
        return false;
    }
}

} // namespace qv_serial
