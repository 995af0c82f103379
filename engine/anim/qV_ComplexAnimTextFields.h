#pragma once
// The text settings of a complex animation's object as one table: the
// field, its XML attribute (on the "text" element or a child of it), its
// binary field id and storage, and what it does. The XML reader, the binary
// reader and the binary writer all walk it, and the reference
// (docs/api.md) is written from it; the font (a file name in XML, an id into the
// animation's font list in the binary form) is the one field outside.

#include "engine/anim/qV_ComplexAnimRecords.h"

#include <cstdint>
#include <span>
#include <variant>

struct STextSettingsField {
    // How the binary form stores the value.
    enum Storage : uint8_t {
        U8,        // an unsigned byte
        I16,       // a 16-bit integer
        Native,    // the member's own type
        Colour255, // a byte of 0..255 for a float of 0..1
        Reserved,  // a 16-bit field without a member, written as 0
        ReservedFloat,
    };
    // How the XML form gives the value.
    enum XmlForm : uint8_t {
        XmlNone,          // binary only
        XmlNumber,        // the attribute as a number, xmlDefault when absent
        XmlKept,          // the attribute as a number; absent keeps the value and clears `given`
        XmlPresence,      // true when the child element xmlElement is there
        XmlOnUnlessOther, // true when absent or "1"
    };
    std::variant<std::monostate, int32_t STextSettings::*, float STextSettings::*, bool STextSettings::*>
        member;
    uint8_t binaryId;
    Storage storage;
    XmlForm xml;
    const char* xmlElement; // null: the "text" element itself
    const char* xmlName;
    const char* does; // for authors (docs/api.md); null for reserved fields
    float xmlDefault = 0;
    bool STextSettings::*given = nullptr; // XmlKept: whether the file gave it
};

// In binary id order, which is the order the writer puts them in.
std::span<const STextSettingsField> qV_TextSettingsFields();
