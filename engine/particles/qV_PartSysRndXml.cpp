// The XML form of emitter particle systems: root "ps" with "emit" elements.
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include "engine/core/Log.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>

using tinyxml2::XMLElement;

namespace {

// Attribute values read as sscanf's "%f" and "%d" would: leading number
// text, 0 when there is none. Integers beyond the int range are clamped
// rather than left undefined.
float AttrFloat(const XMLElement& element, const char* name, float fallback = 0) {
    // A missing attribute gives the fallback, but one that is present with no leading number gives
    // 0: scale_x="abc" reads as 0, not 1, while "1.5px" reads as 1.5.
    const char* text = element.Attribute(name);
    if (!text) return fallback;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    return end == text ? 0 : value;
}

int AttrInt(const XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    if (!text) return 0;
    char* end = nullptr;
    // strtol itself saturates at the long range; the checks below narrow that to int, so
    // "3000000000" gives INT_MAX where long is 64 bits.
    const long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool AttrFlag(const XMLElement& element, const char* name) {
    // Only a value reading exactly 1 counts as set: "2" and "-1" are false, and "1x" is true
    // because only the leading number is read.
    return AttrInt(element, name) == 1;
}

// Some attributes keep their value unless given a non-empty text.
bool AttrPresent(const XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    // An empty text counts as absent, so attributes guarded by this keep their earlier value for
    // "" as well.
    return text && *text;
}

std::string AttrText(const XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text ? text : "";
}

void ReadCurve(const XMLElement* element, SParam& curve) {
    // The old points go in every case, so a missing element leaves an empty curve, while delta,
    // loop and lock keep their earlier values; UpdateConstant runs after the final point list is
    // in place.
    curve.points.clear();
    if (element) {
        curve.delta = AttrFloat(*element, "delta");
        curve.loop = AttrFlag(*element, "loop");
        curve.lock = AttrFlag(*element, "lock");
        // Points are appended in document order; nothing here sorts them by t.
        for (const XMLElement* p = element->FirstChildElement("p"); p; p = p->NextSiblingElement("p")) {
            auto point = std::make_unique<SPoint>();
            point->t = AttrFloat(*p, "t");
            point->v = AttrFloat(*p, "v");
            point->mb_t = AttrFloat(*p, "mb_t");
            point->mb_v = AttrFloat(*p, "mb_v");
            point->mf_t = AttrFloat(*p, "mf_t");
            point->mf_v = AttrFloat(*p, "mf_v");
            curve.points.push_back(std::move(point));
        }
    }
    curve.UpdateConstant();
}

void ReadMask(const XMLElement* element, SEmitterMask& mask) {
    if (!element) return;
    // Only a present mask element turns the mask on, and an absent one leaves the record as it
    // was; scale_x and scale_y fall back to 1 only when the attribute is missing.
    mask.enabled = true;
    mask.textureName = AttrText(*element, "res");
    mask.angle = AttrFloat(*element, "angle");
    mask.scaleX = AttrFloat(*element, "scale_x", 1);
    mask.scaleY = AttrFloat(*element, "scale_y", 1);
    // The casts keep the low bits: frame_index 70000 becomes 4464, and blendmode -1 becomes 255.
    mask.frameIndex = static_cast<uint16_t>(AttrInt(*element, "frame_index"));
    mask.blendMode = static_cast<uint8_t>(AttrInt(*element, "blendmode"));
}

void ReadDeltas(const XMLElement* element, SEmitter& emitter) {
    // Without a delta element every delta keeps its earlier value.
    if (!element) return;
    emitter.deltaPos = AttrFloat(*element, "pos");
    emitter.deltaScope = AttrFloat(*element, "scope");
    emitter.deltaSpeed = AttrFloat(*element, "speed");
    emitter.deltaAcceleration = AttrFloat(*element, "acceleration");
    emitter.deltaScale = AttrFloat(*element, "scale");
    emitter.deltaEmitterSpeed = AttrFloat(*element, "emitter_speed");
    emitter.deltaEmitterAcceleration = AttrFloat(*element, "emitter_acceleration");
}

void ReadLinks(const XMLElement* particles, SEmitter& emitter) {
    if (!particles) return;
    for (const XMLElement* e = particles->FirstChildElement("emit_link"); e;
         e = e->NextSiblingElement("emit_link")) {
        auto link = std::make_unique<SEmitterLink>();
        // The target stays text here; nothing in this reader checks that it names an emitter.
        link->targetName = AttrText(*e, "name");
        link->startupMode = static_cast<uint8_t>(AttrInt(*e, "startup_mode"));
        link->fraction = AttrFloat(*e, "fraction");
        link->startTime = AttrFloat(*e, "start_time");
        link->periodTime = AttrFloat(*e, "period_time");
        emitter.links.push_back(std::move(link));
    }
}

// Files without a version count particles per second and have one speed
// curve for both axes.
void UpgradeOldFormat(const XMLElement* particles, SEmitter& emitter) {
    // Old files count particles per second, and these lines turn that into a count per lifetime,
    // tangents included: 10 per second with lifetime 2 becomes 20. ReadEmitter calls this last,
    // after lifetime and part_count have been read.
    for (auto& point : emitter.part_count.points) {
        point->v *= emitter.lifetime;
        point->mf_v *= emitter.lifetime;
        point->mb_v *= emitter.lifetime;
    }
    // The curve loop skips both speed curves in the old format, so they are filled only here, from
    // the single "speed" element; speed_y then takes speed_x's value.
    ReadCurve(particles ? particles->FirstChildElement("speed") : nullptr, emitter.speed_x);
    emitter.speed_y = emitter.speed_x;
}

std::unique_ptr<SEmitter> ReadEmitter(const XMLElement& element, bool oldFormat) {
    auto emitter = std::make_unique<SEmitter>();
    emitter->playing = AttrFlag(element, "playing");
    emitter->loop = AttrFlag(element, "loop");
    emitter->name = AttrText(element, "name");
    // pos_mode, level and frame_index keep the record's defaults unless given a non-empty text,
    // whereas playing, loop and the lines below always overwrite.
    if (AttrPresent(element, "pos_mode"))
        emitter->posMode = static_cast<uint8_t>(AttrInt(element, "pos_mode"));
    if (AttrPresent(element, "level")) emitter->level = static_cast<uint8_t>(AttrInt(element, "level"));
    if (AttrPresent(element, "frame_index"))
        emitter->frameIndex = static_cast<uint16_t>(AttrInt(element, "frame_index"));
    emitter->textureName = AttrText(element, "res");
    emitter->lifetime = AttrFloat(element, "lifetime");
    emitter->preprocessTime = AttrFloat(element, "preprocess_time");
    emitter->blendMode = static_cast<uint8_t>(AttrInt(element, "blendmode"));

    const XMLElement* deltas = element.FirstChildElement("delta");
    ReadDeltas(deltas, *emitter);
    // With a delta element present, the mask is searched only among the siblings after it, so a
    // mask placed before delta is not found.
    ReadMask(deltas ? deltas->NextSiblingElement("mask") : element.FirstChildElement("mask"), emitter->mask);

    const XMLElement* particles = element.FirstChildElement("particles");
    for (const SEmitter::CurveEntry& entry : SEmitter::Curves()) {
        const bool speed = entry.id == Curve_SpeedX || entry.id == Curve_SpeedY;
        if (oldFormat && speed) continue;
        // Particle curves are children of "particles" and the others children of "emit"; without a
        // particles element every particle curve is read as absent and ends up empty.
        const XMLElement* parent = entry.particle ? particles : &element;
        ReadCurve(parent ? parent->FirstChildElement(entry.xmlName) : nullptr, emitter.get()->*entry.member);
    }
    ReadLinks(particles, *emitter);
    if (oldFormat) UpgradeOldFormat(particles, *emitter);
    return emitter;
}

} // namespace

void qV_PartSysImpl_Rnd::LoadXml(const XMLElement& root) {
    name = AttrText(root, "name");
    // Only a missing ver attribute marks the old format; ver="" still counts as versioned.
    const bool oldFormat = root.Attribute("ver") == nullptr;
    versionText = AttrText(root, "ver");
    ParseVersion();
    if (AttrPresent(root, "free")) free = AttrFlag(root, "free");
    // Stop runs while the old emitter records still exist, and only then does clear destroy them.
    Stop(true);
    emitters.clear();
    for (const XMLElement* e = root.FirstChildElement("emit"); e; e = e->NextSiblingElement("emit")) {
        // An emitter record is large next to its shortest XML; the binary
        // form's 8-bit count is the bound for both.
        if (emitters.size() == kMaxEmitters) {
            Log("Warning: particle system '%s': only the first %zu emitters are read", name.c_str(),
                kMaxEmitters);
            break;
        }
        emitters.push_back(ReadEmitter(*e, oldFormat));
    }
    FinishLoad();
}
