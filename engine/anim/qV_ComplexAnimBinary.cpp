// The binary form (".anm", kind "complex") of complex animations: one
// serializable record per plain record, filling the plain part and
// registering tags with the resource as each record finishes.
#include "engine/anim/qV_ComplexAnimObjectFields.h"
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/anim/qV_ComplexAnimTextFields.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerialIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

namespace {

using qv_serial::Write_Absent;
using qv_serial::Write_Done;
using qv_serial::Write_Failed;

// Every record below knows the resource being read or written.
struct LoadLink {
    // Filled by the parent before each record is read or written, so the record's OnLoadEnd can
    // register tags and look up objects, fonts and the resource group.
    qV_ComplexAnimRes* res = nullptr;
};

// These overloads let the element helpers take the resource from either kind of parent: the
// top-level resource itself, or any record that carries a LoadLink.
qV_ComplexAnimRes* ResOf(const qV_ComplexAnimRes& r) {
    // Writing reads the resource only; the link is the one a reader fills.
    return const_cast<qV_ComplexAnimRes*>(&r);
}
qV_ComplexAnimRes* ResOf(const LoadLink& r) {
    return r.res;
}

// A member value written as Raw: whole numbers in Raw's range only, since
// anything else would read back as another value.
template <class Raw, class M> int PutAs(qV_ByteWriter& writer, const M& value) {
    // Floats must be whole numbers that FloatToRaw accepts, so 3.0 can go out as uint8_t but 3.5
    // fails, and so does NaN, since it never equals itself.
    Raw raw{};
    if constexpr (std::is_floating_point_v<M>) {
        if (!(value == std::nearbyint(value)) || !qv_serial::FloatToRaw(static_cast<float>(value), raw))
            return Write_Failed;
    } else {
        // Integers are widened to int64_t and range-checked, so 300 into uint8_t fails and so does
        // -1 into uint16_t, instead of wrapping around.
        const auto wide = static_cast<int64_t>(value);
        if (wide < static_cast<int64_t>(std::numeric_limits<Raw>::min()) ||
            wide > static_cast<int64_t>(std::numeric_limits<Raw>::max()))
            return Write_Failed;
        raw = static_cast<Raw>(wide);
    }
    // The raw value's bytes are put exactly as they lie in memory.
    writer.Put(&raw, sizeof raw);
    return Write_Done;
}

// A number stored as Raw in a member of another type (an integer or flag
// member filled from a narrower field). get gives the value to write; by
// default the member itself.
template <class Raw, class R, class M, class C>
void DeclareAs(qV_FieldDeclarer<R>& fields, uint8_t id, M C::*member,
               std::type_identity_t<std::function<M(const R&)>> get = nullptr) {
    // The reader reads the narrow raw number and static_casts it into the wider member. The writer
    // checks the range again through PutAs, so a member that no longer fits fails the write.
    qV_FieldDesc d;
    d.kind = qv_serial::KindOf<Raw>();
    d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
        Raw raw{};
        if (!r.ReadNumber(raw)) return false;
        static_cast<R&>(o).*member = static_cast<M>(raw);
        return true;
    };
    // get is captured by value. When it is given, it supplies the value written instead of the
    // member, which lets a field be filled from another member such as the plain crop rectangle.
    d.write = [member, get](qV_ByteWriter& w, const qV_SerializableObject& o) {
        const R& record = static_cast<const R&>(o);
        return PutAs<Raw>(w, get ? get(record) : record.*member);
    };
    fields.Raw(id, std::move(d));
}

// A float field read as `kind` and passed through the channel converter of
// the key's track; written as a float the converter turns back into it.
template <class R, class C>
void DeclareChannelValue(qV_FieldDeclarer<R>& fields, uint8_t id, uint8_t kind, float C::*member) {
    // Reading passes the stored float through qV_ConvertChannelValue for the key's channel, and
    // writing applies qV_StoreChannelValue. The key's channel must therefore be set before the
    // record is read or written, which the track's prepare step does.
    fields.Converted(
        id, kind, member, [](R& key, float v) { return qV_ConvertChannelValue(key.channel, v); },
        [](const R& key, float v) { return qV_StoreChannelValue(key.channel, v); });
}

// A field declared by `declare`, written only when `present` says so: a
// field left out keeps the value the reader would give it anyway. A
// negative writeOrder writes it before the fields of order 0.
template <class R>
void DeclareWhen(qV_FieldDeclarer<R>& fields, uint8_t id, std::function<bool(const R&)> present,
                 const std::function<void(qV_FieldDeclarer<R>&)>& declare, int writeOrder = 0) {
    // The field is declared into a scratch table only to obtain its descriptor, whose writer is
    // then wrapped. Reading stays unchanged, so the field is accepted whenever it appears in the
    // stream.
    qV_FieldTable one;
    qV_FieldDeclarer<R> declarer(one);
    declare(declarer);
    // declare must register the field under this same id for the descriptor to be the right one.
    qV_FieldDesc d = std::move(one[id]);
    // A negative order puts this field ahead of the order-0 fields when writing, so that it is
    // read back before them.
    d.writeOrder = writeOrder;
    // The wrapper returns Write_Absent when present says no, and the field is then left out of the
    // stream.
    d.write = [present, write = std::move(d.write)](qV_ByteWriter& w, const qV_SerializableObject& o) {
        return present(static_cast<const R&>(o)) ? write(w, o) : Write_Absent;
    };
    fields.Raw(id, std::move(d));
}

// Another encoding of a member that a field declared above writes: read,
// never written.
template <class R, class C>
void DeclareChannelAlternative(qV_FieldDeclarer<R>& fields, uint8_t id, uint8_t kind, float C::*member) {
    // present is always false and no writer is given, so these ids are only accepted on reading.
    // They fill the same member as the main float field.
    DeclareWhen<R>(
        fields, id, [](const R&) { return false; },
        [&](qV_FieldDeclarer<R>& f) {
            f.Converted(
                id, kind, member, [](R& key, float v) { return qV_ConvertChannelValue(key.channel, v); },
                nullptr);
        });
}

// Fields 21 to 25 of keys and objects: whether a crop rectangle is set,
// and its x, y, w, h as signed 16-bit numbers, read into the record's own
// members (raw) and written from its plain rectangle; all only when set.
template <class R, class P>
void DeclareCrop(qV_FieldDeclarer<R>& fields, bool P::*flag, SCropRect P::*crop,
                 std::array<float R::*, 4> raw) {
    // All five crop fields share one present test, the record's flag, so a rectangle is written
    // whole or not at all.
    const std::function<bool(const R&)> present = [flag](const R& r) { return r.*flag; };
    DeclareWhen<R>(fields, 21, present, [flag](qV_FieldDeclarer<R>& d) { DeclareAs<uint8_t>(d, 21, flag); });
    // The sides follow the order x, y, w, h and map to ids 22, 23, 24 and 25.
    float SCropRect::*const sides[4] = {&SCropRect::x, &SCropRect::y, &SCropRect::w, &SCropRect::h};
    for (int i = 0; i < 4; ++i) {
        const auto id = static_cast<uint8_t>(22 + i);
        float SCropRect::*side = sides[i];
        float R::*member = raw[static_cast<size_t>(i)];
        DeclareWhen<R>(fields, id, present, [=](qV_FieldDeclarer<R>& d) {
            // The writer reads the plain crop rectangle, while the reader fills the raw members.
            // OnLoadEnd joins them: x 12.0 goes out as int16 12 and reads back as 12, while x 12.5
            // fails the write.
            DeclareAs<int16_t, R>(d, id, member, [crop, side](const R& r) { return (r.*crop).*side; });
        });
    }
}

// The value type of a member pointer.
template <class P> struct MemberValue;
// Extracts V from a member pointer V C::*, so the plain-field code can test the member's value
// type.
template <class V, class C> struct MemberValue<V C::*> { using type = V; };

// Width 1 gives FieldKind_Objects8, width 2 gives the next kind and any other width the one after
// that.
uint8_t ObjectsKind(int width) {
    return static_cast<uint8_t>(FieldKind_Objects8 + (width == 1 ? 0 : width == 2 ? 1 : 2));
}

// Reads a vector of objects as records of type D: each is prepared by the
// parent (told the resource and whatever it needs), read through a nested
// reader and handed to store, which keeps its plain part.
template <class D, class R>
bool ReadElements(qV_ByteReader& r, R& parent, uint8_t fieldId, int width,
                  const std::function<void(R&, D&)>& prepare, const std::function<void(R&, D&)>& store) {
    // The count is read with width bytes, which must match the width the writer used.
    uint32_t count = 0;
    // Every element takes at least its end byte.
    if (!r.ReadCount(width, count) || !qv_serial::CountFits(r, count, 1)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // A fresh record per element is told the resource before prepare runs, so prepare may read
        // it or override it.
        D element;
        element.res = ResOf(parent);
        if (prepare) prepare(parent, element);
        // Each element is read through a nested reader tagged with the field id, between
        // OnElementBegin and OnElementEnd. A failure stops the whole list, and OnElementEnd is not
        // called for that element.
        qV_ByteReader nested(r, fieldId);
        parent.OnElementBegin(fieldId, &element);
        if (!nested.ReadObject(&element)) return false;
        parent.OnElementEnd(fieldId, &element);
        // store runs only after OnElementEnd, so it sees the record as its OnLoadEnd left it.
        store(parent, element);
    }
    return true;
}

// The writing side: each plain element becomes a record of type D (its
// plain part copied, told what a reader would be told) written in the
// object encoding. An empty list is left out: it reads back empty.
template <class D, class R, class Plain>
int WriteElements(qV_ByteWriter& w, const R& parent, int width, const std::vector<Plain>& list,
                  const std::function<void(const R&, D&)>& prepare = nullptr) {
    // An empty list is left out, since it reads back as empty anyway.
    if (list.empty()) return Write_Absent;
    // If PutCount refuses the size for this width, the whole field fails.
    if (!w.PutCount(list.size(), width)) return Write_Failed;
    for (const Plain& plain : list) {
        D element;
        // Only the plain part is copied into the record. The record's own extra members keep their
        // defaults unless prepare fills them, as the key channel and DSTriangle::FromPlain do.
        static_cast<Plain&>(element) = plain;
        element.res = ResOf(parent);
        if (prepare) prepare(parent, element);
        if (!qV_WriteObject(w, element)) return Write_Failed;
    }
    return Write_Done;
}

template <class R> using ElementWriter = std::function<int(qV_ByteWriter&, const R&)>;

template <class D, class R>
void DeclareElements(qV_FieldDeclarer<R>& fields, uint8_t id, int width, std::function<void(R&, D&)> store,
                     ElementWriter<R> write, std::function<void(R&, D&)> prepare = nullptr) {
    // The stream kind follows the count width. Writing is left to the caller, so containers that
    // are not plain vectors, such as maps, can be flattened first.
    qV_FieldDesc d;
    d.kind = ObjectsKind(width);
    d.read = [width, store, prepare](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
        return ReadElements<D, R>(r, static_cast<R&>(o), fieldId, width, prepare, store);
    };
    d.write = [write](qV_ByteWriter& w, const qV_SerializableObject& o) {
        return write(w, static_cast<const R&>(o));
    };
    fields.Raw(id, std::move(d));
}

// Kind 16: a child record made when the field is read.
template <class D, class R>
void DeclareChild(qV_FieldDeclarer<R>& fields, uint8_t id, std::function<void(R&, D&)> store,
                  ElementWriter<R> write, std::function<void(R&, D&)> prepare = nullptr) {
    // A single nested record that is read through the same reader, without the nested reader that
    // list elements get, and bracketed by OnChildBegin and OnChildEnd before store keeps it.
    qV_FieldDesc d;
    d.kind = FieldKind_Owned;
    d.read = [store, prepare](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
        R& parent = static_cast<R&>(o);
        D child;
        child.res = ResOf(parent);
        if (prepare) prepare(parent, child);
        parent.OnChildBegin(fieldId, &child);
        if (!r.ReadObject(&child)) return false;
        parent.OnChildEnd(fieldId, &child);
        store(parent, child);
        return true;
    };
    d.write = [write](qV_ByteWriter& w, const qV_SerializableObject& o) {
        return write(w, static_cast<const R&>(o));
    };
    fields.Raw(id, std::move(d));
}

} // namespace

class DSVertex : public SVertex, public qV_SerializableObjectImpl<DSVertex>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSVertex";
    static void DeclareFields(qV_FieldDeclarer<DSVertex>& f) {
        f.Scalar(1, &SVertex::x);
        f.Scalar(2, &SVertex::y);
        f.Scalar(3, &SVertex::tu);
        f.Scalar(4, &SVertex::tv);
    }
};

class DSTriangle : public STriangle, public qV_SerializableObjectImpl<DSTriangle>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSTriangle";
    // The stored indices are 16-bit copies of v. They are filled from v only by FromPlain, which
    // the triangle writer's prepare step runs; a record that skips it writes zeros.
    uint16_t a = 0, b = 0, c = 0;
    static void DeclareFields(qV_FieldDeclarer<DSTriangle>& f) {
        f.Scalar(1, &DSTriangle::a);
        f.Scalar(2, &DSTriangle::b);
        f.Scalar(3, &DSTriangle::c);
    }
    void OnLoadEnd() override { v[0] = a, v[1] = b, v[2] = c; }
    // Before writing: the stored fields from the plain record.
    void FromPlain() { a = v[0], b = v[1], c = v[2]; }
};

class DSFrame : public SFrame, public qV_SerializableObjectImpl<DSFrame>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSFrame";
    // Set from the owning track by its prepare step, both before reading and before writing, so
    // the channel converters see the right channel.
    int32_t channel = 0; // of the track the key belongs to

    static void DeclareFields(qV_FieldDeclarer<DSFrame>& f) {
        f.Scalar(1, &SFrame::t);
        DeclareChannelValue(f, 2, FieldKind_Float, &SFrame::v);
        DeclareAs<uint8_t>(f, 3, &SFrame::mode);
        // Only Bezier keys keep their controls; the reader resets the others.
        const auto bezier = [](const DSFrame& k) { return k.mode >= 4; };
        DeclareWhen<DSFrame>(f, 4, bezier, [](auto& d) { d.Scalar(4, &SFrame::bm_t); });
        DeclareWhen<DSFrame>(f, 5, bezier,
                             [](auto& d) { DeclareChannelValue(d, 5, FieldKind_Float, &SFrame::bm_v); });
        DeclareWhen<DSFrame>(f, 6, bezier, [](auto& d) { d.Scalar(6, &SFrame::fm_t); });
        DeclareWhen<DSFrame>(f, 7, bezier,
                             [](auto& d) { DeclareChannelValue(d, 7, FieldKind_Float, &SFrame::fm_v); });
        // Grid vertices are listed with a 2-byte count and appended to the key's grid in stream
        // order.
        DeclareElements<DSVertex, DSFrame>(
            f, 8, 2, [](DSFrame& k, DSVertex& v) { k.grid.vertices.push_back(v); },
            [](qV_ByteWriter& w, const DSFrame& k) {
                return WriteElements<DSVertex>(w, k, 2, k.grid.vertices);
            });
        // Narrower encodings of the same values; the writer uses the floats.
        DeclareChannelAlternative(f, 9, FieldKind_U8, &SFrame::v);
        DeclareChannelAlternative(f, 10, FieldKind_I16, &SFrame::v);
        DeclareChannelAlternative(f, 11, FieldKind_U8, &SFrame::v);
        DeclareChannelAlternative(f, 12, FieldKind_I16, &SFrame::bm_v);
        DeclareChannelAlternative(f, 13, FieldKind_I16, &SFrame::bm_v);
        DeclareChannelAlternative(f, 14, FieldKind_Float, &SFrame::bm_v);
        DeclareChannelAlternative(f, 15, FieldKind_I16, &SFrame::fm_v);
        DeclareChannelAlternative(f, 16, FieldKind_I16, &SFrame::fm_v);
        DeclareChannelAlternative(f, 17, FieldKind_Float, &SFrame::fm_v);
        f.Scalar(18, &SFrame::tag);
        // Crop rectangles only on the keys of crop tracks.
        DeclareCrop<DSFrame, SFrame>(f, &SFrame::hasCrop, &SFrame::crop,
                                     {&DSFrame::cropX, &DSFrame::cropY, &DSFrame::cropW, &DSFrame::cropH});
    }
    void OnLoadEnd() override {
        // Only Bezier keys use their controls.
        if (mode < 4) {
            fm_t = bm_t = t;
            fm_v = bm_v = v;
        }
        // The raw sides become the crop rectangle only when the crop flag was read as set.
        if (hasCrop) crop = {cropX, cropY, cropW, cropH};
        // The tag is registered with the key's value after channel conversion.
        res->RegisterValueTag(tag, v, true);
    }

  private:
    // These receive fields 22 to 25 as read. They hold only what was read and are not filled from
    // the plain crop.
    float cropX = 0, cropY = 0, cropW = 0, cropH = 0;
};

class DSTextFrame : public STextFrame, public qV_SerializableObjectImpl<DSTextFrame>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSTextFrame";
    // Text keys reuse the numeric keys' ids for time, mode and tag, and add id 19 for the text
    // itself.
    static void DeclareFields(qV_FieldDeclarer<DSTextFrame>& f) {
        f.Scalar(1, &STextFrame::t);
        DeclareAs<uint8_t>(f, 3, &STextFrame::mode);
        f.Scalar(18, &STextFrame::tag);
        f.Scalar(19, &STextFrame::text);
    }
    // The tag is registered with the text as read.
    void OnLoadEnd() override { res->RegisterTextTag(tag, text, true); }
};

class DSAnimLine : public SAnimLine, public qV_SerializableObjectImpl<DSAnimLine>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSAnimLine";
    static void DeclareFields(qV_FieldDeclarer<DSAnimLine>& f) {
        DeclareAs<uint8_t>(f, 1, &SAnimLine::channel);
        DeclareAs<uint8_t>(f, 2, &SAnimLine::loop);
        DeclareAs<uint16_t>(f, 3, &SAnimLine::loopFrame);
        // Text tracks hold text keys; the others numeric keys read with the
        // track's channel converter.
        qV_FieldDesc keys;
        keys.kind = FieldKind_Objects16;
        keys.read = [](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
            auto& line = static_cast<DSAnimLine&>(o);
            if (line.channel == Channel_Text)
                return ReadElements<DSTextFrame, DSAnimLine>(r, line, fieldId, 2, nullptr,
                                                             [](DSAnimLine& l, DSTextFrame& k) {
                                                                 // duration grows to the latest key time. Keys at 0,
                                                                 // 1.5 and 3 on a track with duration 0 give a
                                                                 // duration of 3.
                                                                 l.duration = std::max(l.duration, k.t);
                                                                 l.textKeys.push_back(k);
                                                             });
            // prepare copies the track's channel into each key before it is read, so the channel
            // converters use it.
            return ReadElements<DSFrame, DSAnimLine>(
                r, line, fieldId, 2, [](DSAnimLine& l, DSFrame& k) { k.channel = l.channel; },
                [](DSAnimLine& l, DSFrame& k) {
                    l.duration = std::max(l.duration, k.t);
                    l.keys.push_back(std::move(static_cast<SFrame&>(k)));
                });
        };
        keys.write = [](qV_ByteWriter& w, const qV_SerializableObject& o) {
            const auto& line = static_cast<const DSAnimLine&>(o);
            if (line.channel == Channel_Text) return WriteElements<DSTextFrame>(w, line, 2, line.textKeys);
            return WriteElements<DSFrame>(
                w, line, 2, line.keys,
                std::function<void(const DSAnimLine&, DSFrame&)>(
                    [](const DSAnimLine& l, DSFrame& k) { k.channel = l.channel; }));
        };
        f.Raw(4, std::move(keys));
        // The triangle writer's prepare step runs FromPlain, so the 16-bit fields carry the plain
        // indices.
        DeclareElements<DSTriangle, DSAnimLine>(
            f, 5, 2, [](DSAnimLine& l, DSTriangle& t) { l.triangles.push_back(t); },
            [](qV_ByteWriter& w, const DSAnimLine& l) {
                return WriteElements<DSTriangle>(
                    w, l, 2, l.triangles,
                    std::function<void(const DSAnimLine&, DSTriangle&)>(
                        [](const DSAnimLine&, DSTriangle& t) { t.FromPlain(); }));
            });
    }
    void OnLoadEnd() override {
        // A loop frame outside KeyCount() falls back to 0. With 5 keys, loopFrame 7 becomes 0.
        if (static_cast<size_t>(loopFrame) >= KeyCount()) loopFrame = 0;
    }
};

class DSAnimFunctionObject : public SAnimFunctionObject,
                             public qV_SerializableObjectImpl<DSAnimFunctionObject>,
                             public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSAnimFunctionObject";
    static void DeclareFields(qV_FieldDeclarer<DSAnimFunctionObject>& f) {
        f.Scalar(1, &SAnimFunctionObject::objectId);
        // Tracks use a 1-byte count, and the object's duration is the longest of its tracks.
        DeclareElements<DSAnimLine, DSAnimFunctionObject>(
            f, 2, 1,
            [](DSAnimFunctionObject& fo, DSAnimLine& l) {
                fo.duration = std::max(fo.duration, l.duration);
                fo.tracks.push_back(std::move(static_cast<SAnimLine&>(l)));
            },
            [](qV_ByteWriter& w, const DSAnimFunctionObject& fo) {
                return WriteElements<DSAnimLine>(w, fo, 1, fo.tracks);
            });
        DeclareAs<uint8_t>(f, 3, &SAnimFunctionObject::psFrameIndex);
    }
    // Grid tracks replace the object's grid indices with three corners per triangle, so two
    // triangles give 6 indices, and with several grid tracks the last one wins. The object must
    // already be registered with the resource, and an unknown objectId changes nothing.
    void OnLoadEnd() override {
        SAnimObject* object = res->FindObjectById(objectId);
        if (!object) return;
        for (const SAnimLine& track : tracks) {
            if (track.channel != Channel_Grid) continue;
            object->gridIndices.clear();
            for (const STriangle& t : track.triangles)
                object->gridIndices.insert(object->gridIndices.end(), t.v, t.v + 3);
        }
    }
};

class DSFunction : public SFunction, public qV_SerializableObjectImpl<DSFunction>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSFunction";
    static void DeclareFields(qV_FieldDeclarer<DSFunction>& f) {
        f.Scalar(1, &SFunction::name);
        DeclareAs<uint8_t>(f, 2, &SFunction::loop);
        // Objects are keyed by objectId, so a second object with the same id replaces the first.
        // The function's duration is the longest of its objects.
        DeclareElements<DSAnimFunctionObject, DSFunction>(
            f, 3, 2,
            [](DSFunction& fn, DSAnimFunctionObject& fo) {
                fn.duration = std::max(fn.duration, fo.duration);
                // The id is copied first because the object is moved from in the same statement.
                const uint16_t id = fo.objectId;
                fn.objects[id] = std::move(static_cast<SAnimFunctionObject&>(fo));
            },
            [](qV_ByteWriter& w, const DSFunction& fn) {
                // The map is flattened in key order into the list that gets written.
                std::vector<SAnimFunctionObject> list;
                for (const auto& [id, object] : fn.objects)
                    list.push_back(object);
                return WriteElements<DSAnimFunctionObject>(w, fn, 2, list);
            });
    }
};

class DSDependendParam : public SDependendParam,
                         public qV_SerializableObjectImpl<DSDependendParam>,
                         public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSDependendParam";
    static void DeclareFields(qV_FieldDeclarer<DSDependendParam>& f) {
        DeclareAs<uint8_t>(f, 1, &SDependendParam::channel);
        DeclareAs<uint8_t>(f, 2, &SDependendParam::flag);
    }
};

class DSAnimText : public STextSettings, public qV_SerializableObjectImpl<DSAnimText>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSAnimText";
    // Fonts travel as ids into the resource's font table. The file name is resolved in OnLoadEnd
    // and looked up again when writing.
    uint8_t fontId = 0;
    // Reserved fields are read into these placeholders and then dropped. A text written from a
    // plain record writes their defaults of 0 and 0.05.
    int16_t reserved16 = 0;
    float reservedFloat = 0.05f;

    static void DeclareFields(qV_FieldDeclarer<DSAnimText>& f) {
        f.Scalar(1, &DSAnimText::fontId);
        // One field per entry of the shared text table. Members holding std::monostate declare
        // nothing.
        for (const STextSettingsField& field : qV_TextSettingsFields()) {
            if (field.storage == STextSettingsField::Reserved)
                f.Scalar(field.binaryId, &DSAnimText::reserved16);
            else if (field.storage == STextSettingsField::ReservedFloat)
                f.Scalar(field.binaryId, &DSAnimText::reservedFloat);
            else
                std::visit(
                    [&](auto member) {
                        if constexpr (!std::is_same_v<decltype(member), std::monostate>)
                            DeclareTextField(f, field, member);
                    },
                    field.member);
        }
    }
    template <class M>
    static void DeclareTextField(qV_FieldDeclarer<DSAnimText>& f, const STextSettingsField& field,
                                 M STextSettings::*member) {
        const uint8_t id = field.binaryId;
        // U8 and I16 storage are range-checked narrow numbers. Native storage is declared only for
        // members that are not bool. Colour255 is a byte scaled by 255, so 51 reads as 0.2. Every
        // other storage declares nothing.
        switch (field.storage) {
        case STextSettingsField::U8:
            DeclareAs<uint8_t>(f, id, member);
            break;
        case STextSettingsField::I16:
            DeclareAs<int16_t>(f, id, member);
            break;
        case STextSettingsField::Native:
            if constexpr (!std::is_same_v<M, bool>) f.Scalar(id, member);
            break;
        case STextSettingsField::Colour255:
            if constexpr (std::is_same_v<M, float>)
                f.Converted(
                    id, FieldKind_U8, member, [](DSAnimText&, float v) { return v / 255.0f; },
                    [](const DSAnimText&, float v) { return v * 255.0f; });
            break;
        default:
            break;
        }
    }
    // Runs after the font table has been read, which field 6's negative write order ensures for
    // files written here.
    void OnLoadEnd() override { fontFile = res->FontFileOf(fontId); }
};

// The particle data of an object: tagged values, with an embedded emitter
// system under tag 11. The system is parsed here once into the record every
// instance copies; its bytes are kept for writing it back.
class DSParticleSystemData : public qV_SerializableObjectImpl<DSParticleSystemData>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSParticleSystemData";
    static void DeclareFields(qV_FieldDeclarer<DSParticleSystemData>&) {}

    // A loop of tag and value pairs that stops at tag 0 or when no byte is left; a missing
    // terminator is not an error. Unknown tags consume only their tag byte.
    int ReadCustom(qV_ByteReader& reader) override {
        for (;;) {
            uint8_t tag = 0;
            if (!reader.ReadNumber(tag) || tag == 0) return Custom_Done;
            uint8_t flag = 0;
            switch (tag) {
            case 1: {
                uint16_t index = 0;
                if (!reader.ReadNumber(index)) return Custom_Failed;
                frameIndex = index;
                break;
            }
            case 2:
            case 3:
                if (!reader.ReadNumber(flag)) return Custom_Failed;
                (tag == 2 ? free : processLoop) = flag == 1;
                break;
            case 11:
                if (!ReadSystem(reader)) return Custom_Failed;
                break;
            default:
                break;
            }
        }
    }

    // The same tagged values from an object's plain record. The system goes
    // in as the bytes a reader keeps (its stream flag left off); a system
    // read from XML must be compiled first.
    static int Write(qV_ByteWriter& w, const SAnimObject& o) {
        // A system that has no kept bytes cannot be written back, so the write fails.
        if (o.particles.system && o.particles.bytes.empty()) return Write_Failed;
        // Without a system nothing plays: the reader makes none either.
        if (!o.hasParticles || o.particles.bytes.size() <= 1) return Write_Absent;
        // The frame index is written only when nonzero, which matches the store step: it changes
        // the object's index only when a nonzero value was read.
        if (o.particleFrameIndex != 0) {
            w.PutU8(1);
            if (PutAs<uint16_t>(w, o.particleFrameIndex) != Write_Done) return Write_Failed;
        }
        w.PutU8(2);
        w.PutU8(o.particleFree ? 1 : 0);
        w.PutU8(3);
        w.PutU8(o.particleProcessLoop ? 1 : 0);
        w.PutU8(11);
        // The leading stream flag is skipped, so the system's bytes go out as they were read. The
        // final 0 ends the tag loop.
        w.Put(o.particles.bytes.data() + 1, o.particles.bytes.size() - 1);
        w.PutU8(0);
        return Write_Done;
    }

    int32_t frameIndex = 0;
    bool free = false, processLoop = false;
    bool hasSystem = false;
    std::shared_ptr<const qV_PartSysImpl_Rnd> system;
    std::vector<uint8_t> bytes;

  private:
    // The system is parsed once from the stream, and its version must be positive. The bytes it
    // consumed are then kept after a leading flag byte of 1, so a system spanning 40 bytes leaves
    // 41 in bytes.
    bool ReadSystem(qV_ByteReader& reader) {
        const size_t start = reader.Buffer().Position();
        auto record = qV_PartSysImpl_Rnd::MakeRecord();
        // Without a resource the system is parsed with no resource group.
        record->UseResourceGroup(res ? res->resourceGroup.get() : nullptr);
        if (!record->LoadBinary(reader) || record->versionMajor <= 0) return false;
        system = std::move(record);
        const auto& all = reader.Buffer().Bytes();
        bytes.assign(1, 1); // the stream flag a reader over these bytes consumes
        bytes.insert(bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(start),
                     all.begin() + static_cast<std::ptrdiff_t>(reader.Buffer().Position()));
        hasSystem = true;
        return true;
    }
};

class DSAnimObject : public SAnimObject, public qV_SerializableObjectImpl<DSAnimObject>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSAnimObject";
    static void DeclareFields(qV_FieldDeclarer<DSAnimObject>& f) {
        // One field per object table entry, with NotStored entries left out.
        for (const SAnimObjectField& field : qV_AnimObjectFields())
            if (field.storage != SAnimObjectField::NotStored)
                std::visit([&](auto member) { DeclarePlainField(f, field, member); }, field.member);
        DeclareElements<DSDependendParam, DSAnimObject>(
            f, 13, 1, [](DSAnimObject& o, DSDependendParam& p) { o.dependParams.push_back(p); },
            [](qV_ByteWriter& w, const DSAnimObject& o) {
                return WriteElements<DSDependendParam>(w, o, 1, o.dependParams);
            });
        DeclareChild<DSParticleSystemData, DSAnimObject>(
            f, 14,
            [](DSAnimObject& o, DSParticleSystemData& p) {
                // A frame index of 0 read from the stream keeps the object's existing value. The
                // other particle members are always taken from the record.
                if (p.frameIndex != 0) o.particleFrameIndex = p.frameIndex;
                o.particleFree = p.free;
                o.particleProcessLoop = p.processLoop;
                o.hasParticles = p.hasSystem;
                o.particles.system = std::move(p.system);
                o.particles.bytes = std::move(p.bytes);
            },
            [](qV_ByteWriter& w, const DSAnimObject& o) { return DSParticleSystemData::Write(w, o); });
        // Child objects are full object records, read recursively with 2-byte counts. Each child
        // registers itself in its own OnLoadEnd before the parent does.
        DeclareElements<DSAnimObject, DSAnimObject>(
            f, 15, 2,
            [](DSAnimObject& o, DSAnimObject& child) {
                o.children.push_back(std::move(static_cast<SAnimObject&>(child)));
            },
            [](qV_ByteWriter& w, const DSAnimObject& o) {
                return WriteElements<DSAnimObject>(w, o, 2, o.children);
            });
        DeclareChild<DSAnimText, DSAnimObject>(
            f, 16,
            [](DSAnimObject& o, DSAnimText& t) {
                o.hasText = true;
                o.text = t;
            },
            [](qV_ByteWriter& w, const DSAnimObject& o) {
                // Objects without text leave field 16 out.
                if (!o.hasText) return Write_Absent;
                DSAnimText text;
                static_cast<STextSettings&>(text) = o.text;
                // The font file must be in the resource's font table. Otherwise no id can be
                // written and the write fails.
                const auto font = o.res->fonts.find(o.text.fontFile);
                if (font == o.res->fonts.end()) return Write_Failed;
                text.fontId = font->second;
                return qV_WriteObject(w, text) ? Write_Done : Write_Failed;
            });
    }
    // One field of the object table in its storage, written only when its
    // flag says so.
    template <class M>
    static void DeclarePlainField(qV_FieldDeclarer<DSAnimObject>& f, const SAnimObjectField& field,
                                  M member) {
        // Crop sides get their own signed 16-bit reader. Other numbers take the narrow storage the
        // table names, or are stored natively when that storage is not one of the narrow kinds. A
        // bool with native storage declares nothing, and non-numbers are stored as scalars.
        const uint8_t id = field.binaryId;
        const auto declare = [&](qV_FieldDeclarer<DSAnimObject>& d) {
            using V = typename MemberValue<M>::type;
            if constexpr (std::is_same_v<M, float SCropRect::*>)
                DeclareCropSide(d, id, member);
            else if constexpr (std::is_arithmetic_v<V>) {
                if (field.storage == SAnimObjectField::U8)
                    DeclareAs<uint8_t>(d, id, member);
                else if (field.storage == SAnimObjectField::U16)
                    DeclareAs<uint16_t>(d, id, member);
                else if (field.storage == SAnimObjectField::I16)
                    DeclareAs<int16_t>(d, id, member);
                else if constexpr (!std::is_same_v<V, bool>)
                    d.Scalar(id, member);
            } else {
                d.Scalar(id, member);
            }
        };
        // Fields tied to a flag through storedOnlyWith are written only while that flag is set.
        if (!field.storedOnlyWith) return declare(f);
        DeclareWhen<DSAnimObject>(
            f, id, [flag = field.storedOnlyWith](const DSAnimObject& o) { return o.*flag; }, declare);
    }
    // A side of the crop rectangle as a signed 16-bit number.
    static void DeclareCropSide(qV_FieldDeclarer<DSAnimObject>& f, uint8_t id, float SCropRect::*side) {
        // The side is read straight into the object's crop rectangle. Writing fails for any side
        // that is not a whole number in the int16_t range.
        qV_FieldDesc d;
        d.kind = qv_serial::KindOf<int16_t>();
        d.read = [side](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
            int16_t raw = 0;
            if (!r.ReadNumber(raw)) return false;
            static_cast<DSAnimObject&>(o).crop.*side = raw;
            return true;
        };
        d.write = [side](qV_ByteWriter& w, const qV_SerializableObject& o) {
            return PutAs<int16_t>(w, static_cast<const DSAnimObject&>(o).crop.*side);
        };
        f.Raw(id, std::move(d));
    }
    void OnLoadEnd() override {
        // Sides read without the flag are not the object's.
        if (!cropSet) crop = {};
        // Without a resource group, resName stays empty.
        resName = res->resourceGroup ? res->resourceGroup->FindName(resId) : std::string();
        // Registering here happens before any function is read, which
        // DSAnimFunctionObject::OnLoadEnd relies on to find its object.
        res->RegisterObject(*this, true);
    }
};

// The resource's own fields are calcType, the owned resource group, objects, functions and fonts.
// Objects and functions both use 2-byte counts.
void qV_ComplexAnimRes::DeclareFields(qV_FieldDeclarer<qV_ComplexAnimRes>& f) {
    DeclareAs<uint8_t>(f, 2, &qV_ComplexAnimRes::calcType);
    f.Owned(3, &qV_ComplexAnimRes::resourceGroup);
    DeclareElements<DSAnimObject, qV_ComplexAnimRes>(
        f, 4, 2,
        [](qV_ComplexAnimRes& r, DSAnimObject& o) {
            r.objects.push_back(std::move(static_cast<SAnimObject&>(o)));
        },
        [](qV_ByteWriter& w, const qV_ComplexAnimRes& r) {
            return WriteElements<DSAnimObject>(w, r, 2, r.objects);
        });
    DeclareElements<DSFunction, qV_ComplexAnimRes>(
        f, 5, 2,
        [](qV_ComplexAnimRes& r, DSFunction& fn) {
            // The name is copied before the move, since fn is moved from in the same assignment. A
            // function with the same name replaces the earlier one.
            const std::string name = fn.name;
            r.functions[name] = std::move(static_cast<SFunction&>(fn));
        },
        [](qV_ByteWriter& w, const qV_ComplexAnimRes& r) {
            // The function map is flattened in name order before writing.
            std::vector<SFunction> list;
            for (const auto& [name, function] : r.functions)
                list.push_back(function);
            return WriteElements<DSFunction>(w, r, 2, list);
        });
    // Texts look their font up in the font table as they finish reading:
    // the table goes before the objects, as the resource table does.
    DeclareWhen<qV_ComplexAnimRes>(
        f, 6, [](const qV_ComplexAnimRes& r) { return !r.fonts.empty(); },
        [](qV_FieldDeclarer<qV_ComplexAnimRes>& d) { d.Map(6, 1, &qV_ComplexAnimRes::fonts); }, -1);
}

bool qV_ComplexAnimRes::LoadBinary(qV_ByteReader& reader) {
    // Reads this resource as one record, with its fields dispatched through DeclareFields and each
    // nested record finishing in its OnLoadEnd.
    return reader.ReadObject(this);
}
