// The XML form of emitter particle systems: root "ps" with "emit" elements;
// versions and links at the end of a load.
#include "engine/particles/qV_PartSysRndLoader.h"

#include "engine/core/Log.h"
#include "engine/particles/qV_ParticleFormat.h"

#include <tinyxml2.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // Being consteval, each name is resolved through the field table at compile time.
    return qV_Field(kParticleFields, name);
}
} // namespace

using tinyxml2::XMLElement;

namespace {

// Attribute values read as sscanf's "%f" and "%d" would: leading number
// text, 0 when there is none. Integers beyond the int range are clamped
// rather than left undefined.
float AttrFloat(const XMLElement& element, const char* name, float fallback = 0) {
    // A missing attribute gives the fallback, but text with no number gives 0. For example,
    // scale_x="abc" reads as 0 even though its fallback is 1.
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
    // strtol gives a long, which can be wider than int, so the value is clamped. Example:
    // "3000000000" gives INT_MAX.
    const long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool AttrFlag(const XMLElement& element, const char* name) {
    // Only the value exactly 1 counts as set; "2" and "true" both read as false.
    return AttrInt(element, name) == 1;
}

// Some attributes keep their value unless given a non-empty text.
bool AttrPresent(const XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text && *text;
}

std::string AttrText(const XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text ? text : "";
}

void ReadCurve(const XMLElement* element, SParam& curve) {
    // Points are cleared first, so a missing element leaves an empty curve while delta, loop and
    // lock keep their values. The constant flag is refreshed either way.
    curve.points.clear();
    if (element) {
        curve.delta = AttrFloat(*element, Field("delta"));
        curve.loop = AttrFlag(*element, Field("loop"));
        curve.lock = AttrFlag(*element, Field("lock"));
        // Points are kept in document order; nothing here sorts them by t.
        for (const XMLElement* p = element->FirstChildElement(Field("p")); p;
             p = p->NextSiblingElement(Field("p"))) {
            auto point = std::make_unique<SPoint>();
            point->t = AttrFloat(*p, Field("t"));
            point->v = AttrFloat(*p, Field("v"));
            point->mb_t = AttrFloat(*p, Field("mb_t"));
            point->mb_v = AttrFloat(*p, Field("mb_v"));
            point->mf_t = AttrFloat(*p, Field("mf_t"));
            point->mf_v = AttrFloat(*p, Field("mf_v"));
            curve.points.push_back(std::move(point));
        }
    }
    curve.UpdateConstant();
}

void ReadMask(const XMLElement* element, SEmitterMask& mask) {
    if (!element) return;
    // The element's presence alone turns the mask on, even when it names no texture.
    mask.enabled = true;
    mask.textureName = AttrText(*element, Field("res"));
    mask.angle = AttrFloat(*element, Field("angle"));
    mask.scaleX = AttrFloat(*element, Field("scale_x"), 1);
    mask.scaleY = AttrFloat(*element, Field("scale_y"), 1);
    // The narrowing casts wrap. Example: a frame_index of 70000 becomes 4464, and -1 becomes
    // 65535.
    mask.frameIndex = static_cast<uint16_t>(AttrInt(*element, Field("frame_index")));
    mask.blendMode = static_cast<uint8_t>(AttrInt(*element, Field("blendmode")));
}

void ReadDeltas(const XMLElement* element, SEmitter& emitter) {
    if (!element) return;
    emitter.deltaPos = AttrFloat(*element, Field("pos"));
    emitter.deltaScope = AttrFloat(*element, Field("scope"));
    emitter.deltaSpeed = AttrFloat(*element, Field("speed"));
    emitter.deltaAcceleration = AttrFloat(*element, Field("acceleration"));
    emitter.deltaScale = AttrFloat(*element, Field("scale"));
    emitter.deltaEmitterSpeed = AttrFloat(*element, Field("emitter_speed"));
    emitter.deltaEmitterAcceleration = AttrFloat(*element, Field("emitter_acceleration"));
}

void ReadLinks(const XMLElement* particles, SEmitter& emitter) {
    if (!particles) return;
    // Links are appended in document order; the run's link counts are indexed the same way.
    for (const XMLElement* e = particles->FirstChildElement(Field("emit_link")); e;
         e = e->NextSiblingElement(Field("emit_link"))) {
        auto link = std::make_unique<SEmitterLink>();
        link->targetName = AttrText(*e, Field("name"));
        link->startupMode = static_cast<uint8_t>(AttrInt(*e, Field("startup_mode")));
        link->fraction = AttrFloat(*e, Field("fraction"));
        link->startTime = AttrFloat(*e, Field("start_time"));
        link->periodTime = AttrFloat(*e, Field("period_time"));
        emitter.links.push_back(std::move(link));
    }
}

// Files without a version count particles per second and have one speed
// curve for both axes.
void UpgradeOldFormat(const XMLElement* particles, SEmitter& emitter) {
    // Scales per-second values and their tangents up to a count per cycle. Example: 10 per second
    // with a lifetime of 2 becomes 20. This needs the lifetime and part_count already read, which
    // is why it runs last.
    for (auto& point : emitter.part_count.points) {
        point->v *= emitter.lifetime;
        point->mf_v *= emitter.lifetime;
        point->mb_v *= emitter.lifetime;
    }
    ReadCurve(particles ? particles->FirstChildElement(Field("speed")) : nullptr, emitter.speed_x);
    // Both axes take the one "speed" curve found under "particles".
    emitter.speed_y = emitter.speed_x;
}

std::unique_ptr<SEmitter> ReadEmitter(const XMLElement& element, bool oldFormat) {
    auto emitter = std::make_unique<SEmitter>();
    emitter->playing = AttrFlag(element, Field("playing"));
    emitter->loop = AttrFlag(element, Field("loop"));
    emitter->name = AttrText(element, Field("name"));
    // These three fields keep the emitter's default unless a non-empty value is given.
    if (AttrPresent(element, Field("pos_mode")))
        emitter->posMode = static_cast<uint8_t>(AttrInt(element, Field("pos_mode")));
    if (AttrPresent(element, Field("level")))
        emitter->level = static_cast<uint8_t>(AttrInt(element, Field("level")));
    if (AttrPresent(element, Field("frame_index")))
        emitter->frameIndex = static_cast<uint16_t>(AttrInt(element, Field("frame_index")));
    emitter->textureName = AttrText(element, Field("res"));
    emitter->lifetime = AttrFloat(element, Field("lifetime"));
    emitter->preprocessTime = AttrFloat(element, Field("preprocess_time"));
    emitter->blendMode = static_cast<uint8_t>(AttrInt(element, Field("blendmode")));

    const XMLElement* deltas = element.FirstChildElement(Field("delta"));
    ReadDeltas(deltas, *emitter);
    // When a delta element exists, only a mask after it is found. Without one, the emitter's first
    // mask child is used.
    ReadMask(deltas ? deltas->NextSiblingElement(Field("mask")) : element.FirstChildElement(Field("mask")),
             emitter->mask);

    const XMLElement* particles = element.FirstChildElement(Field("particles"));
    for (const SEmitter::CurveEntry& entry : SEmitter::Curves()) {
        const bool speed = entry.id == Curve_SpeedX || entry.id == Curve_SpeedY;
        // The old format's speed curves are left for UpgradeOldFormat to fill.
        if (oldFormat && speed) continue;
        // The curve table says whether a curve sits under "particles" or on the emitter element
        // itself.
        const XMLElement* parent = entry.particle ? particles : &element;
        ReadCurve(parent ? parent->FirstChildElement(entry.xmlName) : nullptr, emitter.get()->*entry.member);
    }
    ReadLinks(particles, *emitter);
    if (oldFormat) UpgradeOldFormat(particles, *emitter);
    return emitter;
}

} // namespace

void qV_PartSysRndLoader::ReadXml(const XMLElement& root, qV_PartSysRndRecords& records) {
    records.name = AttrText(root, Field("name"));
    // Only an absent ver marks the old format; an empty ver="" keeps the new format and parses as
    // 0.0.
    const bool oldFormat = root.Attribute(Field("ver")) == nullptr;
    records.versionText = AttrText(root, Field("ver"));
    ParseVersion(records);
    // free keeps its previous value unless the root gives it a non-empty value.
    if (AttrPresent(root, Field("free"))) records.free = AttrFlag(root, Field("free"));
    records.emitters.clear();
    for (const XMLElement* e = root.FirstChildElement(Field("emit")); e;
         e = e->NextSiblingElement(Field("emit"))) {
        // An emitter record is large next to its shortest XML; the binary
        // form's 8-bit count is the bound for both.
        if (records.emitters.size() == kMaxEmitters) {
            Log("Warning: particle system '%s': only the first %zu emitters are read", records.name.c_str(),
                kMaxEmitters);
            break;
        }
        records.emitters.push_back(ReadEmitter(*e, oldFormat));
    }
}

void qV_PartSysRndLoader::ParseVersion(qV_PartSysRndRecords& records) {
    const std::string& text = records.versionText;
    auto digit = [&text](size_t index) {
        // The character goes through unsigned char so that isdigit never sees a negative value.
        // Past the end, the digit is 0.
        const unsigned char c = index < text.size() ? text[index] : 0;
        return std::isdigit(c) ? c - '0' : 0;
    };
    records.versionMajor = digit(0);
    // Reads single digits at positions 0 and 2. For example, "1.3" gives 1.3, while "12.5" gives
    // 1.0 because position 2 holds the dot.
    records.versionMinor = digit(2);
}

namespace {
// Whether target is emitter or one of its parents: making it emitter's parent
// would close a loop that the search for an instance's top template never
// leaves.
bool IsAncestorOrSelf(const SEmitterData* target, const SEmitterData* emitter, size_t limit) {
    // The steps bound ends the walk even if the parents already form a loop. A chain without a
    // loop has no more links than the emitter count.
    for (size_t steps = 0; emitter && steps <= limit; ++steps, emitter = emitter->parent)
        if (emitter == target) return true;
    return false;
}
} // namespace

void qV_PartSysRndLoader::LinkEmitters(qV_PartSysRndRecords& records) {
    for (const auto& emitter : records.emitters) {
        // Only level-0 emitters assign parents. A later link to the same target overwrites an
        // earlier one, and a link that would form a loop is skipped.
        if (emitter->level != 0) continue;
        for (const auto& link : emitter->links) {
            SEmitter* target = records.FindTarget(*link);
            if (target && !IsAncestorOrSelf(target, emitter.get(), records.emitters.size()))
                target->parent = emitter.get();
        }
    }
}
