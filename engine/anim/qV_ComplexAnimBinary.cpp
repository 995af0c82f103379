// The binary form (".anm", kind "complex") of complex animations: one
// serializable record per plain record, filling the plain part and
// registering tags with the resource as each record finishes.
#include "engine/anim/qV_ComplexAnimRes.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"

#include <algorithm>
#include <functional>

namespace {

// Every record below knows the resource being read.
struct LoadLink {
    qV_ComplexAnimRes* res = nullptr;
};

qV_ComplexAnimRes* ResOf(qV_ComplexAnimRes& r) {
    return &r;
}
qV_ComplexAnimRes* ResOf(LoadLink& r) {
    return r.res;
}

// A number stored as Raw in a member of another type (an integer or flag
// member filled from a narrower field).
template <class Raw, class R, class M, class C>
void DeclareAs(qV_FieldDeclarer<R>& fields, uint8_t id, M C::*member) {
    qV_FieldDesc d;
    d.kind = qv_serial::KindOf<Raw>();
    d.read = [member](qV_ByteReader& r, qV_SerializableObject& o, uint8_t) {
        Raw raw{};
        if (!r.ReadNumber(raw)) return false;
        static_cast<R&>(o).*member = static_cast<M>(raw);
        return true;
    };
    fields.Raw(id, std::move(d));
}

// A float field read as `kind` and passed through the channel converter of
// the key's track.
template <class R, class C>
void DeclareChannelValue(qV_FieldDeclarer<R>& fields, uint8_t id, uint8_t kind, float C::*member) {
    fields.Converted(
        id, kind, member, [](R& key, float v) { return qV_ConvertChannelValue(key.channel, v); }, nullptr);
}

uint8_t ObjectsKind(int width) {
    return static_cast<uint8_t>(FieldKind_Objects8 + (width == 1 ? 0 : width == 2 ? 1 : 2));
}

// Reads a vector of objects as records of type D: each is prepared by the
// parent (told the resource and whatever it needs), read through a nested
// reader and handed to store, which keeps its plain part.
template <class D, class R>
bool ReadElements(qV_ByteReader& r, R& parent, uint8_t fieldId, int width,
                  const std::function<void(R&, D&)>& prepare, const std::function<void(R&, D&)>& store) {
    uint32_t count = 0;
    // Every element takes at least its end byte.
    if (!r.ReadCount(width, count) || !qv_serial::CountFits(r, count, 1)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        D element;
        element.res = ResOf(parent);
        if (prepare) prepare(parent, element);
        qV_ByteReader nested(r, fieldId);
        parent.OnElementBegin(fieldId, &element);
        if (!nested.ReadObject(&element)) return false;
        parent.OnElementEnd(fieldId, &element);
        store(parent, element);
    }
    return true;
}

template <class D, class R>
void DeclareElements(qV_FieldDeclarer<R>& fields, uint8_t id, int width, std::function<void(R&, D&)> store,
                     std::function<void(R&, D&)> prepare = nullptr) {
    qV_FieldDesc d;
    d.kind = ObjectsKind(width);
    d.read = [width, store, prepare](qV_ByteReader& r, qV_SerializableObject& o, uint8_t fieldId) {
        return ReadElements<D, R>(r, static_cast<R&>(o), fieldId, width, prepare, store);
    };
    fields.Raw(id, std::move(d));
}

// Kind 16: a child record made when the field is read.
template <class D, class R>
void DeclareChild(qV_FieldDeclarer<R>& fields, uint8_t id, std::function<void(R&, D&)> store,
                  std::function<void(R&, D&)> prepare = nullptr) {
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
    uint16_t a = 0, b = 0, c = 0;
    static void DeclareFields(qV_FieldDeclarer<DSTriangle>& f) {
        f.Scalar(1, &DSTriangle::a);
        f.Scalar(2, &DSTriangle::b);
        f.Scalar(3, &DSTriangle::c);
    }
    void OnLoadEnd() override { v[0] = a, v[1] = b, v[2] = c; }
};

class DSFrame : public SFrame, public qV_SerializableObjectImpl<DSFrame>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSFrame";
    int32_t channel = 0; // of the track the key belongs to

    static void DeclareFields(qV_FieldDeclarer<DSFrame>& f) {
        f.Scalar(1, &SFrame::t);
        DeclareChannelValue(f, 2, FieldKind_Float, &SFrame::v);
        DeclareAs<uint8_t>(f, 3, &SFrame::mode);
        f.Scalar(4, &SFrame::bm_t);
        DeclareChannelValue(f, 5, FieldKind_Float, &SFrame::bm_v);
        f.Scalar(6, &SFrame::fm_t);
        DeclareChannelValue(f, 7, FieldKind_Float, &SFrame::fm_v);
        DeclareElements<DSVertex, DSFrame>(f, 8, 2,
                                           [](DSFrame& k, DSVertex& v) { k.grid.vertices.push_back(v); });
        DeclareChannelValue(f, 9, FieldKind_U8, &SFrame::v);
        DeclareChannelValue(f, 10, FieldKind_I16, &SFrame::v);
        DeclareChannelValue(f, 11, FieldKind_U8, &SFrame::v);
        DeclareChannelValue(f, 12, FieldKind_I16, &SFrame::bm_v);
        DeclareChannelValue(f, 13, FieldKind_I16, &SFrame::bm_v);
        DeclareChannelValue(f, 14, FieldKind_Float, &SFrame::bm_v);
        DeclareChannelValue(f, 15, FieldKind_I16, &SFrame::fm_v);
        DeclareChannelValue(f, 16, FieldKind_I16, &SFrame::fm_v);
        DeclareChannelValue(f, 17, FieldKind_Float, &SFrame::fm_v);
        f.Scalar(18, &SFrame::tag);
        DeclareAs<uint8_t>(f, 21, &SFrame::hasCrop);
        DeclareAs<int16_t>(f, 22, &DSFrame::cropX);
        DeclareAs<int16_t>(f, 23, &DSFrame::cropY);
        DeclareAs<int16_t>(f, 24, &DSFrame::cropW);
        DeclareAs<int16_t>(f, 25, &DSFrame::cropH);
    }
    void OnLoadEnd() override {
        // Only Bezier keys use their controls.
        if (mode < 4) {
            fm_t = bm_t = t;
            fm_v = bm_v = v;
        }
        if (hasCrop) crop = {cropX, cropY, cropW, cropH};
        res->RegisterValueTag(tag, v, true);
    }

  private:
    float cropX = 0, cropY = 0, cropW = 0, cropH = 0;
};

class DSTextFrame : public STextFrame, public qV_SerializableObjectImpl<DSTextFrame>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSTextFrame";
    static void DeclareFields(qV_FieldDeclarer<DSTextFrame>& f) {
        f.Scalar(1, &STextFrame::t);
        DeclareAs<uint8_t>(f, 3, &STextFrame::mode);
        f.Scalar(18, &STextFrame::tag);
        f.Scalar(19, &STextFrame::text);
    }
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
                                                                 l.duration = std::max(l.duration, k.t);
                                                                 l.textKeys.push_back(k);
                                                             });
            return ReadElements<DSFrame, DSAnimLine>(
                r, line, fieldId, 2, [](DSAnimLine& l, DSFrame& k) { k.channel = l.channel; },
                [](DSAnimLine& l, DSFrame& k) {
                    l.duration = std::max(l.duration, k.t);
                    l.keys.push_back(std::move(static_cast<SFrame&>(k)));
                });
        };
        f.Raw(4, std::move(keys));
        DeclareElements<DSTriangle, DSAnimLine>(
            f, 5, 2, [](DSAnimLine& l, DSTriangle& t) { l.triangles.push_back(t); });
    }
    void OnLoadEnd() override {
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
        DeclareElements<DSAnimLine, DSAnimFunctionObject>(
            f, 2, 1, [](DSAnimFunctionObject& fo, DSAnimLine& l) {
                fo.duration = std::max(fo.duration, l.duration);
                fo.tracks.push_back(std::move(static_cast<SAnimLine&>(l)));
            });
        DeclareAs<uint8_t>(f, 3, &SAnimFunctionObject::psFrameIndex);
    }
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
        DeclareElements<DSAnimFunctionObject, DSFunction>(
            f, 3, 2, [](DSFunction& fn, DSAnimFunctionObject& fo) {
                fn.duration = std::max(fn.duration, fo.duration);
                const uint16_t id = fo.objectId;
                fn.objects[id] = std::move(static_cast<SAnimFunctionObject&>(fo));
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
    uint8_t fontId = 0;
    int16_t reserved16 = 0;
    float reservedFloat = 0.05f;

    static void DeclareFields(qV_FieldDeclarer<DSAnimText>& f) {
        auto per255 = [](DSAnimText&, float v) { return v / 255.0f; };
        auto colour = [&](uint8_t id, float STextSettings::*member) {
            f.Converted(id, FieldKind_U8, member, per255, nullptr);
        };
        f.Scalar(1, &DSAnimText::fontId);
        DeclareAs<uint8_t>(f, 2, &STextSettings::size);
        DeclareAs<uint8_t>(f, 3, &STextSettings::style);
        f.Scalar(4, &STextSettings::format);
        colour(5, &STextSettings::r);
        colour(6, &STextSettings::g);
        colour(7, &STextSettings::b);
        f.Scalar(8, &DSAnimText::reserved16);
        f.Scalar(9, &DSAnimText::reserved16);
        f.Scalar(10, &STextSettings::lineSpacing);
        DeclareAs<uint8_t>(f, 11, &STextSettings::outline);
        colour(12, &STextSettings::outlineR);
        colour(13, &STextSettings::outlineG);
        colour(14, &STextSettings::outlineB);
        colour(15, &STextSettings::outlineA);
        DeclareAs<uint8_t>(f, 16, &STextSettings::outlineSize);
        DeclareAs<uint8_t>(f, 17, &STextSettings::shadow);
        colour(18, &STextSettings::shadowR);
        colour(19, &STextSettings::shadowG);
        colour(20, &STextSettings::shadowB);
        colour(21, &STextSettings::shadowA);
        DeclareAs<uint8_t>(f, 22, &STextSettings::shadowX);
        DeclareAs<uint8_t>(f, 23, &STextSettings::shadowY);
        DeclareAs<int16_t>(f, 31, &STextSettings::x);
        DeclareAs<int16_t>(f, 32, &STextSettings::y);
        DeclareAs<int16_t>(f, 33, &STextSettings::maxWidth);
        DeclareAs<int16_t>(f, 34, &STextSettings::maxHeight);
        DeclareAs<int16_t>(f, 35, &STextSettings::shortTextType);
        DeclareAs<int16_t>(f, 36, &STextSettings::minFontSize);
        DeclareAs<int16_t>(f, 37, &STextSettings::maxFontSize);
        f.Scalar(38, &STextSettings::minScaleX);
        f.Scalar(39, &STextSettings::minScaleY);
        f.Scalar(40, &DSAnimText::reserved16);
        f.Scalar(41, &DSAnimText::reservedFloat);
        DeclareAs<int16_t>(f, 42, &STextSettings::breakWords);
    }
    void OnLoadEnd() override { fontFile = res->FontFileOf(fontId); }
};

// The particle data of an object: tagged values, with an embedded emitter
// system under tag 11. The system is checked here and kept as bytes: every
// instance of the object loads its own engine from them.
class DSParticleSystemData : public qV_SerializableObjectImpl<DSParticleSystemData>, public LoadLink {
  public:
    static constexpr const char* kTypeName = "DSParticleSystemData";
    static void DeclareFields(qV_FieldDeclarer<DSParticleSystemData>&) {}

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

    int32_t frameIndex = 0;
    bool free = false, processLoop = false;
    bool hasSystem = false;
    std::vector<uint8_t> bytes;

  private:
    bool ReadSystem(qV_ByteReader& reader) {
        const size_t start = reader.Buffer().Position();
        qV_PartSysImpl_Rnd system(nullptr, false);
        system.UseResourceGroup(res ? res->resourceGroup.get() : nullptr);
        if (!system.LoadBinary(reader) || system.versionMajor <= 0) return false;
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
        f.Scalar(1, &SAnimObject::objectId);
        f.Scalar(2, &SAnimObject::drawOffX);
        f.Scalar(3, &SAnimObject::drawOffY);
        DeclareAs<uint8_t>(f, 4, &SAnimObject::blendMode);
        f.Scalar(5, &SAnimObject::posX);
        f.Scalar(6, &SAnimObject::posY);
        f.Scalar(7, &SAnimObject::posZ);
        f.Scalar(8, &SAnimObject::animTag);
        f.Scalar(9, &SAnimObject::resId);
        DeclareAs<uint16_t>(f, 10, &SAnimObject::frame);
        DeclareAs<uint8_t>(f, 11, &SAnimObject::subFunc);
        DeclareAs<uint8_t>(f, 12, &SAnimObject::subFuncLoop);
        DeclareElements<DSDependendParam, DSAnimObject>(
            f, 13, 1, [](DSAnimObject& o, DSDependendParam& p) { o.dependParams.push_back(p); });
        DeclareChild<DSParticleSystemData, DSAnimObject>(f, 14, [](DSAnimObject& o, DSParticleSystemData& p) {
            if (p.frameIndex != 0) o.particleFrameIndex = p.frameIndex;
            o.particleFree = p.free;
            o.particleProcessLoop = p.processLoop;
            o.hasParticles = p.hasSystem;
            o.particles.bytes = std::move(p.bytes);
        });
        DeclareElements<DSAnimObject, DSAnimObject>(f, 15, 2, [](DSAnimObject& o, DSAnimObject& child) {
            o.children.push_back(std::move(static_cast<SAnimObject&>(child)));
        });
        DeclareChild<DSAnimText, DSAnimObject>(f, 16, [](DSAnimObject& o, DSAnimText& t) {
            o.hasText = true;
            o.text = t;
        });
        f.Scalar(17, &SAnimObject::resTag);
        f.Scalar(18, &SAnimObject::blur);
        DeclareAs<uint8_t>(f, 19, &SAnimObject::grayscale);
        DeclareAs<uint8_t>(f, 21, &SAnimObject::cropSet);
        DeclareAs<int16_t>(f, 22, &DSAnimObject::cropX);
        DeclareAs<int16_t>(f, 23, &DSAnimObject::cropY);
        DeclareAs<int16_t>(f, 24, &DSAnimObject::cropW);
        DeclareAs<int16_t>(f, 25, &DSAnimObject::cropH);
        f.Scalar(31, &SAnimObject::blurTag);
        f.Scalar(32, &SAnimObject::grayscaleTag);
        f.Scalar(33, &SAnimObject::textWidthTag);
        f.Scalar(34, &SAnimObject::textHeightTag);
    }
    void OnLoadEnd() override {
        if (cropSet) crop = {cropX, cropY, cropW, cropH};
        resName = res->resourceGroup ? res->resourceGroup->FindName(resId) : std::string();
        res->RegisterObject(*this, true);
    }

  private:
    float cropX = 0, cropY = 0, cropW = 0, cropH = 0;
};

void qV_ComplexAnimRes::DeclareFields(qV_FieldDeclarer<qV_ComplexAnimRes>& f) {
    DeclareAs<uint8_t>(f, 2, &qV_ComplexAnimRes::calcType);
    f.Owned(3, &qV_ComplexAnimRes::resourceGroup);
    DeclareElements<DSAnimObject, qV_ComplexAnimRes>(f, 4, 2, [](qV_ComplexAnimRes& r, DSAnimObject& o) {
        r.objects.push_back(std::move(static_cast<SAnimObject&>(o)));
    });
    DeclareElements<DSFunction, qV_ComplexAnimRes>(f, 5, 2, [](qV_ComplexAnimRes& r, DSFunction& fn) {
        const std::string name = fn.name;
        r.functions[name] = std::move(static_cast<SFunction&>(fn));
    });
    f.Map(6, 1, &qV_ComplexAnimRes::fonts);
}

bool qV_ComplexAnimRes::LoadBinary(qV_ByteReader& reader) {
    return reader.ReadObject(this);
}
