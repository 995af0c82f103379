// The XML form of complex animations: root "animation" of type "complex"
// with "objs" (the object tree) and "funcs" (the tracks that animate it).
#include "engine/anim/qV_ComplexAnimObjectFields.h"
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/anim/qV_ComplexAnimTextFields.h"

#include "engine/core/Log.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>

using tinyxml2::XMLElement;

namespace {

// Nesting deeper than this is cut: a hostile file must not exhaust the stack.
constexpr int kMaxObjectDepth = 64;

// atof and atoi semantics (0 for a missing attribute), integers clamped to
// their range instead of undefined.
float AttrFloat(const XMLElement& e, const char* name, float fallback = 0) {
    // A missing attribute gives the fallback, but text that is not a number gives 0 from strtod,
    // not the fallback. For example, "abc" gives 0.0f.
    const char* text = e.Attribute(name);
    return text ? static_cast<float>(std::strtod(text, nullptr)) : fallback;
}

int32_t ClampToInt(double value) {
    // NaN is the only value unequal to itself. It maps to 0 instead of reaching the cast.
    if (!(value == value)) return 0;
    // Out-of-range values saturate, so 3e9 gives INT_MAX. Inside the range the cast truncates
    // toward zero, so -2.7 gives -2.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(value);
}

int32_t AttrInt(const XMLElement& e, const char* name, int32_t fallback = 0) {
    const char* text = e.Attribute(name);
    if (!text) return fallback;
    // strtoll reads a leading decimal integer and stops at the first other character. So "12.9"
    // gives 12, "1e2" gives 1 and "x" gives 0.
    const long long value = std::strtoll(text, nullptr, 10);
    return ClampToInt(static_cast<double>(value));
}

bool AttrFlag(const XMLElement& e, const char* name) {
    // Only an integer prefix of exactly 1 is true: "1" and "1.5" are true, while "2", "yes" and a
    // missing attribute are false.
    return AttrInt(e, name) == 1;
}

// A missing attribute and an empty one both come back as "".
std::string AttrText(const XMLElement& e, const char* name) {
    const char* text = e.Attribute(name);
    return text ? text : "";
}

// One field of the text settings from the element that carries it.
template <class M>
void ReadTextField(const XMLElement& e, const STextSettingsField& field, STextSettings& s,
                   M STextSettings::*member) {
    using F = STextSettingsField;
    M& value = s.*member;
    if constexpr (std::is_same_v<M, bool>) {
        // XmlPresence is only reached when ReadText found the child element, so it just sets true;
        // without the element the flag keeps its prior value. XmlOnUnlessOther compares the exact
        // string: absent or "1" gives true, while "0" or "01" gives false.
        if (field.xml == F::XmlPresence)
            value = true;
        else if (field.xml == F::XmlOnUnlessOther)
            value = !e.Attribute(field.xmlName) || AttrText(e, field.xmlName) == "1";
    } else {
        // For XmlKept the flag records whether the attribute exists, and the current value becomes
        // the fallback, so an absent attribute leaves the member untouched. Other number fields
        // fall back to xmlDefault.
        const bool kept = field.xml == F::XmlKept;
        if (kept) s.*field.given = e.Attribute(field.xmlName) != nullptr;
        const M fallback = kept ? value : static_cast<M>(field.xmlDefault);
        if constexpr (std::is_same_v<M, float>)
            value = AttrFloat(e, field.xmlName, fallback);
        else
            value = AttrInt(e, field.xmlName, fallback);
    }
}

void ReadText(const XMLElement& e, STextSettings& s) {
    // The font is read here because it is the one setting outside the table.
    s.fontFile = AttrText(e, "fname");
    for (const STextSettingsField& field : qV_TextSettingsFields()) {
        if (field.xml == STextSettingsField::XmlNone) continue;
        // Fields of a child element are read only when it is there.
        const XMLElement* from = field.xmlElement ? e.FirstChildElement(field.xmlElement) : &e;
        if (!from) continue;
        std::visit(
            [&](auto member) {
                // Reserved entries hold monostate. The constexpr branch keeps ReadTextField from
                // being instantiated for them, so nothing is read.
                if constexpr (!std::is_same_v<decltype(member), std::monostate>)
                    ReadTextField(*from, field, s, member);
            },
            field.member);
    }
}

// One plain field of an object from its attribute.
template <class V> void ReadObjectAttribute(const XMLElement& e, const SAnimObjectField& field, V& value) {
    using F = SAnimObjectField;
    // The member's type picks the parse. Strings are taken verbatim and bools use AttrFlag.
    // Numbers are read as integers or as floats by field.xml, with xmlDefault clamped when it
    // serves as an integer fallback. For example, "1e2" read as XmlTruncated gives 100, but read
    // as an integer gives 1.
    const char* name = field.xmlName;
    if constexpr (std::is_same_v<V, std::string>)
        value = AttrText(e, name);
    else if constexpr (std::is_same_v<V, bool>)
        value = AttrFlag(e, name);
    else if constexpr (std::is_same_v<V, float>)
        value = field.xml == F::XmlInteger
                    ? static_cast<float>(AttrInt(e, name, ClampToInt(field.xmlDefault)))
                    : AttrFloat(e, name, field.xmlDefault);
    else if constexpr (std::is_same_v<V, int32_t>)
        value = field.xml == F::XmlTruncated ? ClampToInt(std::trunc(AttrFloat(e, name, field.xmlDefault)))
                                             : AttrInt(e, name, ClampToInt(field.xmlDefault));
}

void ReadObjectField(const XMLElement& e, const SAnimObjectField& field, SAnimObject& o) {
    // A field gated by xmlOnlyWith is read only if that flag is already true on o when the field
    // comes up. The flag must therefore be set earlier, by an earlier table entry or by the
    // object's initial value.
    if (field.xml == SAnimObjectField::XmlNone || (field.xmlOnlyWith && !(o.*field.xmlOnlyWith))) return;
    std::visit(
        [&](auto member) {
            // Crop entries point into SCropRect, so they are applied to o.crop, not to o.
            if constexpr (std::is_same_v<decltype(member), float SCropRect::*>)
                ReadObjectAttribute(e, field, o.crop.*member);
            else
                ReadObjectAttribute(e, field, o.*member);
        },
        field.member);
}

// Holds the resource and the running object counter across every object and function of one
// document.
class XmlLoader {
  public:
    explicit XmlLoader(qV_ComplexAnimRes& res) : res_(res) {}

    void ReadObject(const XMLElement& e, SAnimObject& o, int depth) {
        for (const SAnimObjectField& field : qV_AnimObjectFields())
            ReadObjectField(e, field, o);
        // Ids follow pre-order from 0: a parent gets its id before its children, and numbering
        // continues across the top-level objects.
        o.objectId = static_cast<uint16_t>(counter_++);
        // The object is registered before its text and children are read, with overwrite false, so
        // the first object of a given name keeps the registry slot.
        res_.RegisterObject(o, false);
        if (const XMLElement* text = e.FirstChildElement("text")) {
            o.hasText = true;
            ReadText(*text, o.text);
        }
        // Each attribute is one parameter. Its name picks the channel, and its value is true only
        // when it starts with the integer 1, so "1" and "1x" give true while "2" gives false. File
        // order is kept.
        if (const XMLElement* depend = e.FirstChildElement("depend_params"))
            for (const tinyxml2::XMLAttribute* a = depend->FirstAttribute(); a; a = a->Next()) {
                int flag = 0;
                SDependendParam param;
                param.channel = qV_DependChannel(a->Name());
                param.flag = std::sscanf(a->Value(), "%d", &flag) == 1 && flag == 1;
                o.dependParams.push_back(param);
            }
        // Only the flags come from here. The particle system itself is built later, in
        // ReadFunction, from a function's "ps" element.
        if (const XMLElement* ps = e.FirstChildElement("ps")) {
            o.hasParticles = true;
            o.particleFree = AttrFlag(*ps, "is_particle_free");
            o.particleProcessLoop = AttrFlag(*ps, "is_ps_process_loop");
        }
        for (const XMLElement* child = e.FirstChildElement("obj"); child;
             child = child->NextSiblingElement("obj")) {
            // Top-level objects have depth 0, so levels 0 to 63 are kept. At depth 63 one line is
            // logged and the break drops all remaining children of that object.
            if (depth + 1 >= kMaxObjectDepth) {
                Log("Error: complex animation %s nests objects deeper than %d levels; the rest is left out",
                    res_.name.c_str(), kMaxObjectDepth);
                break;
            }
            // The child is appended before it is read, so it is filled in place in the parent's
            // list.
            o.children.emplace_back();
            ReadObject(*child, o.children.back(), depth + 1);
        }
    }

    void ReadFunction(const XMLElement& e) {
        SFunction function;
        function.name = AttrText(e, "name");
        function.loop = AttrFlag(e, "loop");
        for (const XMLElement* fo = e.FirstChildElement("obj"); fo; fo = fo->NextSiblingElement("obj")) {
            // Names matching no object are skipped. The object is found by name, then fetched
            // again by its id to get a writable object, because FindObject returns const.
            const SAnimObject* found = res_.FindObject(AttrText(*fo, "name"));
            if (!found) continue;
            SAnimObject& object = *res_.FindObjectById(found->objectId);
            SAnimFunctionObject entry;
            entry.objectId = object.objectId;
            if (const XMLElement* ps = fo->FirstChildElement("ps")) {
                entry.psFrameIndex = AttrInt(*ps, "ps_fr_index");
                // An object gets its particle system from the first function entry that has a "ps"
                // element, and only if the object's own "ps" set hasParticles. Later entries only
                // set psFrameIndex.
                if (object.hasParticles && !object.particles.system) {
                    auto system = qV_PartSysImpl_Rnd::MakeRecord();
                    system->LoadXml(*ps);
                    object.particles.system = std::move(system);
                }
            }
            for (const XMLElement* a = fo->FirstChildElement("anim"); a; a = a->NextSiblingElement("anim"))
                entry.tracks.push_back(ReadTrack(*a, object));
            // The entry lasts as long as its longest track, and the function as long as its
            // longest entry. For example, tracks ending at 2.0 and 3.5 give 3.5.
            for (const SAnimLine& track : entry.tracks)
                entry.duration = std::max(entry.duration, track.duration);
            function.duration = std::max(function.duration, entry.duration);
            // A second "obj" element naming the same object replaces the whole entry, but the
            // duration it raised stays.
            function.objects[entry.objectId] = std::move(entry);
        }
        // The name is copied because the move empties function.name. A later function with the
        // same name replaces the earlier one.
        const std::string name = function.name;
        res_.functions[name] = std::move(function);
    }

  private:
    SAnimLine ReadTrack(const XMLElement& a, SAnimObject& object) {
        SAnimLine track;
        track.channel = qV_TrackChannel(AttrText(a, "tp"));
        track.loop = AttrFlag(a, "loop");
        track.loopFrame = AttrInt(a, "loop_frame");
        if (track.channel == Channel_Grid)
            if (const XMLElement* list = a.FirstChildElement("triangles"))
                for (const XMLElement* tr = list->FirstChildElement("tr"); tr;
                     tr = tr->NextSiblingElement("tr")) {
                    STriangle triangle;
                    triangle.v[0] = static_cast<uint16_t>(AttrInt(*tr, "v0"));
                    triangle.v[1] = static_cast<uint16_t>(AttrInt(*tr, "v1"));
                    triangle.v[2] = static_cast<uint16_t>(AttrInt(*tr, "v2"));
                    track.triangles.push_back(triangle);
                    // Every grid track's indices are also appended to the object, so gridIndices
                    // collects the triangles of all grid tracks in all functions.
                    object.gridIndices.insert(object.gridIndices.end(), triangle.v, triangle.v + 3);
                }
        for (const XMLElement* fr = a.FirstChildElement("fr"); fr; fr = fr->NextSiblingElement("fr")) {
            // Text tracks hold only text keys. The continue skips value, grid and crop parsing.
            if (track.channel == Channel_Text) {
                STextFrame key;
                key.t = AttrFloat(*fr, "t");
                key.text = AttrText(*fr, "v");
                key.mode = AttrInt(*fr, "i");
                key.tag = AttrText(*fr, "tag");
                // Tags are registered as keys are read, with overwrite false, so the first key
                // carrying a tag gives its value in the registry.
                res_.RegisterTextTag(key.tag, key.text, false);
                track.duration = std::max(track.duration, key.t);
                track.textKeys.push_back(std::move(key));
                continue;
            }
            SFrame key;
            key.t = AttrFloat(*fr, "t");
            key.v = AttrFloat(*fr, "v");
            key.mode = AttrInt(*fr, "i");
            // Handles default to the key's own point. For example, t=2, v=5 with only fm_v="7"
            // gives a forward handle of (2, 7) and a back handle of (2, 5).
            key.fm_t = AttrFloat(*fr, "fm_t", key.t);
            key.fm_v = AttrFloat(*fr, "fm_v", key.v);
            key.bm_t = AttrFloat(*fr, "bm_t", key.t);
            key.bm_v = AttrFloat(*fr, "bm_v", key.v);
            key.tag = AttrText(*fr, "tag");
            res_.RegisterValueTag(key.tag, key.v, false);
            if (track.channel == Channel_Grid)
                if (const XMLElement* list = fr->FirstChildElement("vertexs"))
                    for (const XMLElement* v = list->FirstChildElement("v"); v;
                         v = v->NextSiblingElement("v"))
                        key.grid.vertices.push_back({AttrFloat(*v, "x"), AttrFloat(*v, "y"),
                                                     AttrFloat(*v, "tu"), AttrFloat(*v, "tv")});
            if (track.channel == Channel_CropRect) {
                // Every key of a crop track carries a rectangle, and missing rectangle attributes
                // read as 0.
                key.hasCrop = true;
                key.crop = {AttrFloat(*fr, "croprect_x"), AttrFloat(*fr, "croprect_y"),
                            AttrFloat(*fr, "croprect_w"), AttrFloat(*fr, "croprect_h")};
            }
            // The duration is the largest key time, not the last key's time, because keys keep
            // file order.
            track.duration = std::max(track.duration, key.t);
            track.keys.push_back(std::move(key));
        }
        // A loop point outside the keys would index past them.
        if (track.loopFrame < 0 || static_cast<size_t>(track.loopFrame) >= track.KeyCount())
            track.loopFrame = 0;
        return track;
    }

    qV_ComplexAnimRes& res_;
    int counter_ = 0;
};

} // namespace

// Returns false only when there is no "animation" root. A document without "objs" or "funcs" still
// loads and returns true.
bool qV_ComplexAnimRes::LoadXml(const tinyxml2::XMLDocument& document) {
    const XMLElement* root = document.FirstChildElement("animation");
    if (!root) return false;
    calcType = AttrFlag(*root, "calc_type");
    XmlLoader loader(*this);
    // Objects must be read before functions, because functions find their objects by name. Read in
    // the other order, every function entry would be skipped.
    if (const XMLElement* objs = root->FirstChildElement("objs"))
        for (const XMLElement* e = objs->FirstChildElement("obj"); e; e = e->NextSiblingElement("obj")) {
            objects.emplace_back();
            // Top-level objects are appended one at a time and read in place at depth 0.
            loader.ReadObject(*e, objects.back(), 0);
        }
    if (const XMLElement* funcs = root->FirstChildElement("funcs"))
        for (const XMLElement* e = funcs->FirstChildElement("func"); e; e = e->NextSiblingElement("func"))
            loader.ReadFunction(*e);
    return true;
}
