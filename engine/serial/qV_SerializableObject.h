#pragma once

#include "engine/serial/qV_SerialKinds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class qV_ByteReader;
class qV_ByteWriter;
class qV_SerializableObject;

// How one field of a record is stored: its kind codes and the typed
// operations the registration helpers (qV_FieldDeclarer) build for its member.
struct qV_FieldDesc {
    uint8_t kind = 0;
    uint8_t elemKind = 0;  // vectors: element kind; maps: key kind
    uint8_t valueKind = 0; // maps only
    // Reads the value (everything after the field id) into the record.
    std::function<bool(qV_ByteReader&, qV_SerializableObject&, uint8_t fieldId)> read;
    // Writes the value; 0 written, 1 left out (an absent or empty value keeps
    // its default when read back), 2 cannot be encoded.
    std::function<int(qV_ByteWriter&, const qV_SerializableObject&)> write;
    // Fields are written by ascending order, then id: a field that records
    // read later depend on (a table they look names up in) comes first.
    int writeOrder = 0;
};

using qV_FieldTable = std::map<uint8_t, qV_FieldDesc>;

// Base of every record that can be read from the binary resource form.
class qV_SerializableObject {
  public:
    enum CustomRead { Custom_Continue = 0, Custom_Done = 1, Custom_Failed = 2 };

    virtual ~qV_SerializableObject() = default;
    virtual bool HasFieldTable() const { return false; }
    virtual void GetFieldTable(const qV_FieldTable*& /*out*/) const {}
    virtual void CollectFields(qV_FieldTable& /*target*/) const {}
    virtual void OnLoadBegin() {}
    // Called after the end byte; records derive members from what was read.
    virtual void OnLoadEnd() {}
    virtual void OnChildBegin(uint8_t /*fieldId*/, qV_SerializableObject* /*child*/) {}
    virtual void OnChildEnd(uint8_t /*fieldId*/, qV_SerializableObject* /*child*/) {}
    virtual void OnElementBegin(uint8_t /*fieldId*/, qV_SerializableObject* /*element*/) {}
    virtual void OnElementEnd(uint8_t /*fieldId*/, qV_SerializableObject* /*element*/) {}
    virtual int ReadCustom(qV_ByteReader& /*reader*/) { return Custom_Continue; }
    virtual std::string GetTypeName() const = 0;
};

// The base records derive from: T's field table, built on first use by
// T::DeclareFields(qV_FieldDeclarer<T>&) and shared by every instance.
template <class T> class qV_SerializableObjectImpl : public qV_SerializableObject {
  public:
    bool HasFieldTable() const override { return true; }
    void GetFieldTable(const qV_FieldTable*& out) const override { GetOwnFieldTable(out); }
    void CollectFields(qV_FieldTable& target) const override {
        const qV_FieldTable* own = nullptr;
        GetOwnFieldTable(own);
        target.insert(own->begin(), own->end());
        CollectExtraFields(target);
    }
    std::string GetTypeName() const override { return T::kTypeName; }
    virtual void CollectExtraFields(qV_FieldTable& /*target*/) const {}
    virtual void GetOwnFieldTable(const qV_FieldTable*& out) const { out = &Fields(); }

    static const qV_FieldTable& Fields();
};
