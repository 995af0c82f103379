#include "tools/qvtool/qvtool_compile.h"

#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_SerialIO.h"

#include <tinyxml2.h>

#include <fstream>
#include <iterator>
#include <map>

namespace qvtool {

namespace {

// What a document is, by its root element and "type" attribute.
std::string DocumentKind(const tinyxml2::XMLDocument& doc) {
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return {};
    const std::string name = root->Name();
    const char* type = root->Attribute("type");
    if (name == "animation") {
        const std::string t = type ? type : "";
        if (t.empty() && root->Attribute("version") && root->Attribute("fps")) return "flash-style animation";
        if (!t.empty()) return t + " animation";
    }
    return name;
}

// The id a texture name is stored under, adding it to the table on first
// use. Ids start at 1: an emitter without a texture keeps id 0, which no
// entry has.
uint16_t TextureId(const std::string& name, qV_SerializableResObjectGroup& table) {
    if (name.empty()) return 0;
    for (const auto& entry : table.entries)
        if (entry->resName == name) return entry->resId;
    auto entry = std::make_unique<qV_SerializableResObject>();
    entry->resId = static_cast<uint16_t>(table.entries.size() + 1);
    entry->resName = name;
    table.entries.push_back(std::move(entry));
    return table.entries.back()->resId;
}

// The XML form names textures, link targets and curve handles where the
// binary form holds ids and handle records: fills the binary side from the
// XML side.
void PrepareForBinary(qV_PartSysImpl_Rnd& system) {
    system.resources = std::make_unique<qV_SerializableResObjectGroup>();
    // Targets resolve by name before the emitters get their ids.
    std::vector<std::vector<uint16_t>> targets(system.emitters.size());
    for (size_t i = 0; i < system.emitters.size(); ++i) {
        for (const auto& link : system.emitters[i]->links) {
            const SEmitter* target = system.FindTarget(*link);
            uint16_t id = SEmitterLink::kNoTarget;
            for (size_t j = 0; target && j < system.emitters.size(); ++j)
                if (system.emitters[j].get() == target) id = static_cast<uint16_t>(j);
            targets[i].push_back(id);
        }
    }
    for (size_t i = 0; i < system.emitters.size(); ++i) {
        SEmitter& emitter = *system.emitters[i];
        emitter.id = static_cast<uint16_t>(i);
        emitter.hasId = true;
        emitter.textureId = TextureId(emitter.textureName, *system.resources);
        if (emitter.mask.enabled)
            emitter.mask.textureId = TextureId(emitter.mask.textureName, *system.resources);
        for (size_t l = 0; l < emitter.links.size(); ++l)
            emitter.links[l]->targetId = targets[i][l];
        for (const SEmitter::CurveEntry& entry : SEmitter::Curves()) {
            SParam& curve = emitter.*entry.member;
            // A curve the XML leaves out evaluates to 0, while an empty
            // binary curve reads as its default: one point of 0 keeps the 0.
            if (curve.points.empty()) curve.points.push_back(std::make_unique<SPoint>());
            for (auto& point : curve.points) {
                point->forward = std::make_unique<DSParticlePointMarkerBuf>();
                point->forward->t = point->mf_t;
                point->forward->v = point->mf_v;
                point->backward = std::make_unique<DSParticlePointMarkerBuf>();
                point->backward->t = point->mb_t;
                point->backward->v = point->mb_v;
            }
        }
    }
}

bool CompileParticleSystem(const tinyxml2::XMLElement& root, std::vector<uint8_t>& out, std::string& error) {
    const char* type = root.Attribute("type");
    const std::string kind = type ? type : "";
    if (kind == "xal") {
        error = "xal particle systems have no binary form; ship the XML file";
        return false;
    }
    if (kind != "rnd") {
        error = "no binary form is known for particle systems of type '" + kind + "'";
        return false;
    }
    qV_PartSysImpl_Rnd system(nullptr, false);
    system.LoadXml(root);
    PrepareForBinary(system);
    if (!qV_WriteResource("rnd", system, out)) {
        out.clear();
        error = "the particle system holds a value its binary form cannot store";
        return false;
    }
    return true;
}

// Every object of a complex animation, children after their parent.
template <class F> void ForEachObject(std::vector<SAnimObject>& objects, F&& f) {
    for (SAnimObject& object : objects) {
        f(object);
        ForEachObject(object.children, f);
    }
}

// An object's particle system, from the record the animation read from
// its XML, as the bytes the binary form embeds (a stream flag, then the
// system record with a resource table of its own).
bool EmbedParticleSystem(SAnimObject& object, std::string& error) {
    // A copy to fill with the binary form's ids: the record is shared.
    auto system = qV_PartSysImpl_Rnd::MakeRecord();
    system->LoadRecord(*object.particles.system);
    // The engine refuses an embedded system without a version.
    if (system->versionMajor <= 0) {
        error = "the particle system of object '" + object.name +
                "' has no version (\"ver\"), which the binary form requires";
        return false;
    }
    PrepareForBinary(*system);
    qV_ByteWriter writer;
    writer.PutU8(1); // the stream flag
    if (!qV_WriteObject(writer, *system)) {
        error =
            "the particle system of object '" + object.name + "' holds a value its binary form cannot store";
        return false;
    }
    object.particles.bytes = writer.Take();
    return true;
}

// The XML form names pictures, fonts and particle systems where the binary
// form holds ids and embedded records: fills the binary side.
bool PrepareForBinary(qV_ComplexAnimRes& res, std::string& error) {
    res.resourceGroup = std::make_unique<qV_SerializableResObjectGroup>();
    res.fonts.clear();
    bool ok = true;
    ForEachObject(res.objects, [&](SAnimObject& object) {
        if (!ok) return;
        object.resId = TextureId(object.resName, *res.resourceGroup);
        if (object.hasText && !res.fonts.count(object.text.fontFile)) {
            if (res.fonts.size() >= 255) {
                error = "more than 255 fonts";
                ok = false;
                return;
            }
            res.fonts[object.text.fontFile] = static_cast<uint8_t>(res.fonts.size() + 1);
        }
        if (object.hasParticles && object.particles.system && object.particles.bytes.empty())
            ok = EmbedParticleSystem(object, error);
    });
    return ok;
}

bool CompileComplexAnimation(const tinyxml2::XMLDocument& doc, std::vector<uint8_t>& out,
                             std::string& error) {
    qV_ComplexAnimRes res;
    if (!res.LoadXml(doc) || !PrepareForBinary(res, error)) {
        if (error.empty()) error = "not a complex animation";
        return false;
    }
    if (!qV_WriteResource("complex", res, out)) {
        out.clear();
        error = "the animation holds a value its binary form cannot store (a negative frame, a colour "
                "outside 0 to 1, a fractional text position, shadow offset or crop rectangle, or a count "
                "too large)";
        return false;
    }
    return true;
}

} // namespace

bool CompileXml(const std::string& xmlText, std::vector<uint8_t>& out, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not an XML document: ") + doc.ErrorStr();
        return false;
    }
    const std::string kind = DocumentKind(doc);
    // Frame and flash-style animations have no binary form: the engine reads
    // them from their XML files.
    if (kind == "frame animation" || kind == "flash-style animation") {
        error = kind + "s have no binary form; ship the XML file";
        return false;
    }
    out.clear();
    if (kind == "ps") return CompileParticleSystem(*doc.RootElement(), out, error);
    if (kind == "complex animation") return CompileComplexAnimation(doc, out, error);
    error = "no binary form is known for '" + kind + "' documents";
    return false;
}

bool CompileFile(const std::string& in, const std::string& out, std::string& error) {
    std::ifstream input(in, std::ios::binary);
    if (!input) {
        error = "cannot read " + in;
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> bytes;
    if (!CompileXml(text, bytes, error)) return false;
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!output) {
        error = "cannot write " + out;
        return false;
    }
    return true;
}

} // namespace qvtool
