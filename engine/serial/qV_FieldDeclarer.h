/*
 * Holds the scalar helpers shared by all field forms and the qV_FieldDeclarer template that a
 * record's DeclareFields receives. Each form captures the member pointer in a read lambda and a
 * write lambda and stores them, with the kind codes, in the field table under the field id.
 * ReadObject calls read after consuming the id, and qV_WriteObject calls write into a scratch
 * writer. Counts pass through ReadCount and CountFits before any element is allocated, and the
 * table of a record type is built once, on the first call to Fields.
 */
#pragma once
// Registration of the fields of a record class. Each form builds the typed
// read and write operations of one member from its C++ type, so a record
// declares its fields once and both directions follow from that.

#include "engine/serial/qV_ByteBuffer.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerializableObject.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv_serial {

// What a field writer did (see qV_FieldDesc::write).
constexpr int Write_Done = 0, Write_Absent = 1, Write_Failed = 2;

// Strings use the length-byte encoding; every other kind is read as sizeof(E) raw bytes.
template <class E> bool ReadScalar(qV_ByteReader& reader, E& out) {
    if constexpr (std::is_same_v<E, std::string>)
        return reader.ReadString(out);
    else
        return reader.ReadNumber(out);
}

// Only strings can fail to encode; numbers always succeed.
template <class E> bool WriteScalar(qV_ByteWriter& writer, const E& value) {
    if constexpr (std::is_same_v<E, std::string>)
        return writer.PutString(value);
    else {
        writer.Put(&value, sizeof(E));
        return true;
    }
}

// count elements of at least minSize bytes each must fit in what is left.
inline bool CountFits(const qV_ByteReader& reader, uint32_t count, size_t minSize) {
    // Widening to 64 bits keeps the product from wrapping: even 4294967295 counts of 4 bytes stays
    // below 2^34. Example: a count of 1000 uint16_t values needs at least 2000 bytes left.
    return static_cast<uint64_t>(count) * minSize <= reader.Remaining();
}

template <class E> bool ReadElements(qV_ByteReader& reader, int width, std::vector<E>& out) {
    uint32_t count = 0;
    // The check runs before reserve, so a damaged count cannot reserve memory the data could not
    // fill; strings are counted at their minimum of 2 bytes each.
    if (!reader.ReadCount(width, count) || !CountFits(reader, count, MinEncodedSize(KindOf<E>())))
        return false;
    // Elements are appended after whatever out already holds.
    out.reserve(out.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        E value{};
        if (!ReadScalar(reader, value)) return false;
        out.push_back(std::move(value));
    }
    return true;
}

template <class E> int WriteElements(qV_ByteWriter& writer, int width, const std::vector<E>& values) {
    // PutCount fails when the size does not fit the width, for example 300 elements with a 1-byte
    // count.
    if (!writer.PutCount(values.size(), width)) return Write_Failed;
    for (const E& value : values)
        if (!WriteScalar(writer, value)) return Write_Failed;
    return Write_Done;
}

// A float stored as one of the number kinds (for a converted field).
template <class E> float RawToFloat(const E& raw) {
    return static_cast<float>(raw);
}

template <class E> bool FloatToRaw(float value, E& out) {
    if constexpr (std::is_same_v<E, float>) {
        out = value;
        return true;
    } else {
        // nearbyint rounds in the current rounding mode, by default to nearest with ties to even,
        // so 2.5 becomes 2 and 3.5 becomes 4.
        const double rounded = std::nearbyint(static_cast<double>(value));
        // Written as a negated range test so that NaN, whose comparisons are all false, is
        // rejected too; 300.0 fails for uint8_t as above 255, and -1.0 fails for any unsigned type
        // as below 0.
        if (!(rounded >= static_cast<double>(std::numeric_limits<E>::min()) &&
              rounded <= static_cast<double>(std::numeric_limits<E>::max())))
            return false;
        out = static_cast<E>(rounded);
        return true;
    }
}

} // namespace qv_serial

// Every read and write operation built here casts the object it is handed to R through Rec, so
// they assume that object really is an R.
template <class R> class qV_FieldDeclarer {
  public:
    using Converter = std::function<float(R&, float)>;
    using Inverse = std::function<float(const R&, float)>;

    explicit qV_FieldDeclarer(qV_FieldTable& table) : table_(table) {}

    // Kinds 1 to 8; the kind follows from the member's type.
    template <class M, class C> void Scalar(uint8_t id, M C::*member) {
        // KindOf yields 0 for any type other than the eight scalar ones, which the static_assert
        // turns into a compile error.
        constexpr uint8_t kind = qv_serial::KindOf<M>();
        static_assert(kind != 0, "a scalar field is a fixed-size number, a float or a string");
        qV_FieldDesc d;
        d.kind = kind;
        d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            return qv_serial::ReadScalar(r, Rec(o).*member);
        };
        d.write = [member](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const M& value = Rec(o).*member;
            // An empty string is left out instead of failing, since the encoding cannot hold it;
            // reading the record back leaves the member at its default.
            if constexpr (std::is_same_v<M, std::string>)
                if (value.empty()) return qv_serial::Write_Absent;
            return qv_serial::WriteScalar(w, value) ? qv_serial::Write_Done : qv_serial::Write_Failed;
        };
        Add(id, std::move(d));
    }

    // A number of kind 1 to 7 passed through convert into a float member;
    // inverse turns the member back into the stored number for writing.
    template <class C>
    void Converted(uint8_t id, uint8_t kind, float C::*member, Converter convert, Inverse inverse) {
        qV_FieldDesc d;
        d.kind = kind;
        d.read = [kind, member, convert](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            // A string kind has no numeric raw form, so such a converted field always fails to
            // read.
            if (kind == FieldKind_String) return false;
            return qv_serial::WithScalarType(kind, [&](auto tag) {
                using E = typename decltype(tag)::type;
                if constexpr (std::is_same_v<E, std::string>)
                    return false;
                else {
                    E raw{};
                    if (!r.ReadNumber(raw)) return false;
                    const float value = qv_serial::RawToFloat(raw);
                    // convert receives the record as well as the value; without a convert the raw
                    // number is stored as a float unchanged. Example: with kind U8 and a convert
                    // dividing by 255, a stored 255 becomes 1.0.
                    Rec(o).*member = convert ? convert(Rec(o), value) : value;
                    return true;
                }
            });
        };
        d.write = [kind, member, inverse](qV_ByteWriter& w, const qV_SerializableObject& o) {
            // Without an inverse the field cannot be written, which fails the whole record write.
            if (!inverse) return qv_serial::Write_Failed;
            const float stored = inverse(Rec(o), Rec(o).*member);
            const bool ok = qv_serial::WithScalarType(kind, [&](auto tag) {
                using E = typename decltype(tag)::type;
                if constexpr (std::is_same_v<E, std::string>)
                    return false;
                else {
                    E raw{};
                    // The float is rounded and range-checked into the stored type, so a value
                    // outside that type's range fails the write instead of wrapping.
                    return qv_serial::FloatToRaw(stored, raw) && qv_serial::WriteScalar(w, raw);
                }
            });
            return ok ? qv_serial::Write_Done : qv_serial::Write_Failed;
        };
        Add(id, std::move(d));
    }

    // Kinds 9 to 11 (countWidth 1, 2 or 4).
    template <class E, class C> void Vector(uint8_t id, int countWidth, std::vector<E> C::*member) {
        // VectorDesc adds the width index to the base kind: countWidth 2 gives kind 10.
        qV_FieldDesc d = VectorDesc<E>(FieldKind_Vector8, countWidth);
        d.read = [member, countWidth](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            auto& values = Rec(o).*member;
            // Clearing first makes a read replace the member's contents rather than extend them.
            values.clear();
            return qv_serial::ReadElements(r, countWidth, values);
        };
        d.write = [member, countWidth](qV_ByteWriter& w, const qV_SerializableObject& o) {
            return qv_serial::WriteElements(w, countWidth, Rec(o).*member);
        };
        Add(id, std::move(d));
    }

    // Kinds 22 to 24: the vector is made when the field is read.
    template <class E, class C>
    void VectorPtr(uint8_t id, int countWidth, std::unique_ptr<std::vector<E>> C::*member) {
        qV_FieldDesc d = VectorDesc<E>(FieldKind_VectorPtr8, countWidth);
        d.read = [member, countWidth](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            auto& values = Rec(o).*member;
            // created records whether the vector is made here, so a failed read removes only a
            // vector it created and keeps one that already existed; an existing vector is appended
            // to, not cleared.
            const bool created = !values;
            if (created) values = std::make_unique<std::vector<E>>();
            if (qv_serial::ReadElements(r, countWidth, *values)) return true;
            if (created) values.reset();
            return false;
        };
        d.write = [member, countWidth](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& values = Rec(o).*member;
            // A null vector is left out; an allocated empty one is written as a zero count.
            if (!values) return qv_serial::Write_Absent;
            return qv_serial::WriteElements(w, countWidth, *values);
        };
        Add(id, std::move(d));
    }

    // Kind 21.
    template <class C> void StringPtr(uint8_t id, std::unique_ptr<std::string> C::*member) {
        qV_FieldDesc d;
        d.kind = FieldKind_StringPtr;
        d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            auto& text = Rec(o).*member;
            const bool created = !text;
            if (created) text = std::make_unique<std::string>();
            if (r.ReadString(*text)) return true;
            if (created) text.reset();
            return false;
        };
        d.write = [member](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& text = Rec(o).*member;
            // Both a null pointer and an empty string are left out, since the encoding has no
            // empty string.
            if (!text || text->empty()) return qv_serial::Write_Absent;
            return w.PutString(*text) ? qv_serial::Write_Done : qv_serial::Write_Failed;
        };
        Add(id, std::move(d));
    }

    // Kinds 31 to 33; a later equal key overwrites the earlier value.
    template <class K, class V, class C> void Map(uint8_t id, int countWidth, std::map<K, V> C::*member) {
        static_assert(qv_serial::KindOf<K>() != 0 && qv_serial::KindOf<V>() != 0);
        qV_FieldDesc d;
        // Same width mapping as the vectors: countWidth 4 gives kind 33.
        d.kind = static_cast<uint8_t>(FieldKind_Map8 + WidthIndex(countWidth));
        d.elemKind = qv_serial::KindOf<K>();
        d.valueKind = qv_serial::KindOf<V>();
        d.read = [member, countWidth](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            auto& map = Rec(o).*member;
            map.clear();
            uint32_t count = 0;
            // Example: a map from uint16_t to std::string needs at least 2 + 2 = 4 bytes per pair
            // before any pair is read.
            const size_t pairSize = qv_serial::MinEncodedSize(qv_serial::KindOf<K>()) +
                                    qv_serial::MinEncodedSize(qv_serial::KindOf<V>());
            if (!r.ReadCount(countWidth, count) || !qv_serial::CountFits(r, count, pairSize)) return false;
            for (uint32_t i = 0; i < count; ++i) {
                K key{};
                V value{};
                if (!qv_serial::ReadScalar(r, key) || !qv_serial::ReadScalar(r, value)) return false;
                // operator[] overwrites, so a repeated key keeps its last value and the map ends
                // up smaller than the count read.
                map[std::move(key)] = std::move(value);
            }
            return true;
        };
        d.write = [member, countWidth](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& map = Rec(o).*member;
            if (!w.PutCount(map.size(), countWidth)) return qv_serial::Write_Failed;
            // std::map iterates in ascending key order, so pairs are written sorted by key.
            for (const auto& [key, value] : map)
                if (!qv_serial::WriteScalar(w, key) || !qv_serial::WriteScalar(w, value))
                    return qv_serial::Write_Failed;
            return qv_serial::Write_Done;
        };
        Add(id, std::move(d));
    }

    // Kinds 12 to 14: each element is made, appended to the member and read
    // through a nested reader whose stream flag is the field id.
    template <class E, class C>
    void Objects(uint8_t id, int countWidth, std::vector<std::unique_ptr<E>> C::*member) {
        qV_FieldDesc d;
        d.kind = static_cast<uint8_t>(FieldKind_Objects8 + WidthIndex(countWidth));
        d.read = [member, countWidth](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
            uint32_t count = 0;
            // Every element takes at least its end byte.
            if (!r.ReadCount(countWidth, count) || !qv_serial::CountFits(r, count, 1)) return false;
            for (uint32_t i = 0; i < count; ++i) {
                // The list is not cleared, so read elements follow any already present.
                auto& list = Rec(o).*member;
                list.push_back(std::make_unique<E>());
                qV_SerializableObject* element = list.back().get();
                // A fresh nested reader per element carries the field id as its stream flag and a
                // depth one above the parent's, which is how kMaxDepth also bounds nesting through
                // object vectors.
                qV_ByteReader nested(r, fieldId);
                o.OnElementBegin(fieldId, element);
                // OnElementEnd is skipped when the element fails to read.
                if (!nested.ReadObject(element)) return false;
                o.OnElementEnd(fieldId, element);
            }
            return true;
        };
        d.write = [member, countWidth](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& list = Rec(o).*member;
            if (!w.PutCount(list.size(), countWidth)) return qv_serial::Write_Failed;
            for (const auto& element : list)
                if (!element || !WriteObjectTo(w, *element)) return qv_serial::Write_Failed;
            return qv_serial::Write_Done;
        };
        Add(id, std::move(d));
    }

    // Kind 15.
    template <class E, class C> void Embedded(uint8_t id, E C::*member) {
        qV_FieldDesc d;
        d.kind = FieldKind_Embedded;
        d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
            // The child is the member itself, read in place through the same reader, whose depth
            // ReadObject has already raised for this record's fields.
            qV_SerializableObject* child = &(Rec(o).*member);
            o.OnChildBegin(fieldId, child);
            if (!r.ReadObject(child)) return false;
            o.OnChildEnd(fieldId, child);
            return true;
        };
        d.write = [member](qV_ByteWriter& w, const qV_SerializableObject& o) {
            return WriteObjectTo(w, Rec(o).*member) ? qv_serial::Write_Done : qv_serial::Write_Failed;
        };
        Add(id, std::move(d));
    }

    // Kind 16: the child is made when the field is read.
    template <class E, class C> void Owned(uint8_t id, std::unique_ptr<E> C::*member) {
        qV_FieldDesc d;
        d.kind = FieldKind_Owned;
        d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
            // The child is built apart and moved into the member only after a full read, so a
            // failure leaves the member as it was.
            auto child = std::make_unique<E>();
            o.OnChildBegin(fieldId, child.get());
            if (!r.ReadObject(child.get())) return false;
            o.OnChildEnd(fieldId, child.get());
            Rec(o).*member = std::move(child);
            return true;
        };
        d.write = [member](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& child = Rec(o).*member;
            // A null child is left out and stays null when read back.
            if (!child) return qv_serial::Write_Absent;
            return WriteObjectTo(w, *child) ? qv_serial::Write_Done : qv_serial::Write_Failed;
        };
        Add(id, std::move(d));
    }

    // A descriptor made by hand (kinds the typed forms do not cover).
    void Raw(uint8_t id, qV_FieldDesc desc) { Add(id, std::move(desc)); }

  private:
    static R& Rec(qV_SerializableObject& o) { return static_cast<R&>(o); }
    static const R& Rec(const qV_SerializableObject& o) { return static_cast<const R&>(o); }
    // Widths 1 and 2 map to offsets 0 and 1; any other width maps to 2, the 32-bit kind.
    static int WidthIndex(int countWidth) { return countWidth == 1 ? 0 : countWidth == 2 ? 1 : 2; }
    static bool WriteObjectTo(qV_ByteWriter& w, const qV_SerializableObject& object);

    template <class E> static qV_FieldDesc VectorDesc(uint8_t baseKind, int countWidth) {
        static_assert(qv_serial::KindOf<E>() != 0, "vector elements are scalars");
        qV_FieldDesc d;
        d.kind = static_cast<uint8_t>(baseKind + WidthIndex(countWidth));
        d.elemKind = qv_serial::KindOf<E>();
        return d;
    }

    void Add(uint8_t id, qV_FieldDesc desc) {
        // Id 0 is the end byte of the encoding, so a field registered under it is dropped; a
        // repeated id replaces the earlier descriptor.
        if (id != 0) table_[id] = std::move(desc);
    }

    qV_FieldTable& table_;
};

// Writes one record in the object encoding (its fields in id order, then the
// end byte); false when a value cannot be encoded.
bool qV_WriteObject(qV_ByteWriter& writer, const qV_SerializableObject& record);

template <class R>
bool qV_FieldDeclarer<R>::WriteObjectTo(qV_ByteWriter& w, const qV_SerializableObject& object) {
    return qV_WriteObject(w, object);
}

template <class T> const qV_FieldTable& qV_SerializableObjectImpl<T>::Fields() {
    // A function-local static is initialised once, even with concurrent first calls, and every
    // instance of T then shares that table.
    static const qV_FieldTable table = [] {
        qV_FieldTable built;
        qV_FieldDeclarer<T> declarer(built);
        T::DeclareFields(declarer);
        return built;
    }();
    return table;
}
