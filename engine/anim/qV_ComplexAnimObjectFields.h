#pragma once
// The plain fields of a complex animation's object as one table: the
// member, its XML attribute on the "obj" element, its binary field id and
// storage, and what it does for authors. The XML reader, the binary reader
// and writer and the reference (docs/api.md) all walk it. The object's
// nested parts (its text, dependent parameters, particle system and
// children) are records of their own, outside.

#include "engine/anim/qV_ComplexAnimRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

struct SAnimObjectField {
    // How the binary form stores the value.
    enum Storage : uint8_t {
        NotStored, // XML only
        Native,    // the member's own type
        U8,        // an unsigned byte
        U16,       // an unsigned 16-bit integer
        I16,       // a signed 16-bit integer
    };
    // How the XML form gives the value.
    enum XmlForm : uint8_t {
        XmlNone,      // binary only
        XmlValue,     // text as is, numbers as numbers, flags true when "1"
        XmlInteger,   // an integer attribute kept in a float member
        XmlTruncated, // a number cut to a whole one
    };
    // The member; a side of the object's crop rectangle is reached through
    // SAnimObject::crop.
    std::variant<uint16_t SAnimObject::*, int32_t SAnimObject::*, float SAnimObject::*, bool SAnimObject::*,
                 std::string SAnimObject::*, float SCropRect::*>
        member;
    uint8_t binaryId; // 0: not in the binary form
    Storage storage;
    XmlForm xml;
    const char* xmlName; // null: not in the XML form
    const char* does;
    float xmlDefault = 0; // what an absent attribute gives
    // XML: the attribute is read only when this flag was read true.
    bool SAnimObject::*xmlOnlyWith = nullptr;
    // Binary: the field is written only when this flag is set (a reader
    // leaves it at its default otherwise).
    bool SAnimObject::*storedOnlyWith = nullptr;
};

// In the XML reader's order: a field another one depends on comes first.
std::span<const SAnimObjectField> qV_AnimObjectFields();
