#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include "engine/particles/qV_ParticleSystem.h"
#include "engine/serial/qV_ByteReader.h"

#include <cctype>

void qV_PartSysImpl_Rnd::DeclareFields(qV_FieldDeclarer<qV_PartSysImpl_Rnd>& fields) {
    fields.Scalar(1, &qV_PartSysImpl_Rnd::name);
    fields.Scalar(3, &qV_PartSysImpl_Rnd::versionText);
    qV_DeclareFlag(fields, 4, &qV_PartSysImpl_Rnd::free);
    fields.Owned(5, &qV_PartSysImpl_Rnd::resources);
    fields.Objects(6, 1, &qV_PartSysImpl_Rnd::emitters);
}

qV_PartSysImpl_Rnd::qV_PartSysImpl_Rnd(qV_ParticleSystem* ownerObject, bool startOnLoad)
    : qV_PartSysImpl(ownerObject), startOnLoad_(startOnLoad) {}

std::unique_ptr<qV_PartSysImpl_Rnd> qV_PartSysImpl_Rnd::MakeRecord() {
    auto record = std::make_unique<qV_PartSysImpl_Rnd>(nullptr, false);
    record->recordOnly_ = true;
    return record;
}

void qV_PartSysImpl_Rnd::LoadRecord(const qV_PartSysImpl_Rnd& record) {
    Stop(true);
    name = record.name;
    versionText = record.versionText;
    versionMajor = record.versionMajor;
    versionMinor = record.versionMinor;
    free = record.free;
    emitters.clear();
    emitters.reserve(record.emitters.size());
    // Texture ids were resolved when the record was read; the copies need no
    // resource table. Links are made anew between the copies.
    for (const auto& emitter : record.emitters) {
        emitters.push_back(std::make_unique<SEmitter>(*emitter));
        emitters.back()->parent = nullptr;
    }
    FinishLoad();
}

bool qV_PartSysImpl_Rnd::LoadBinary(qV_ByteReader& reader) {
    // Refused before reading: the system stays empty after the one line. A
    // system embedded in another resource is read with that resource's
    // charge (and the reader's remaining bytes are that resource's).
    qV_ContentShare reading;
    if (!outerGroup_ && !reading.Grow(reader.Remaining() * kBinaryExpansion, "particle system " + Describe()))
        return true;
    const bool ok = reader.ReadObject(this);
    outerGroup_ = nullptr;
    for (auto& emitter : emitters) {
        emitter->group = nullptr;
        emitter->mask.group = nullptr;
    }
    if (!ok) return false;
    FinishLoad();
    return true;
}

std::string qV_PartSysImpl_Rnd::Describe() const {
    return owner ? owner->GetResName() : name;
}

void qV_PartSysImpl_Rnd::OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) {
    // The resource table comes first in every file: emitters resolve their
    // texture ids through it when they finish reading.
    if (fieldId == 6) static_cast<SEmitter*>(element)->group = resources ? resources.get() : outerGroup_;
}

void qV_PartSysImpl_Rnd::OnLoadEnd() {
    ParseVersion();
}

void qV_PartSysImpl_Rnd::ParseVersion() {
    // "major.minor", one digit each.
    auto digit = [this](size_t index) {
        const unsigned char c = index < versionText.size() ? versionText[index] : 0;
        return std::isdigit(c) ? c - '0' : 0;
    };
    versionMajor = digit(0);
    versionMinor = digit(2);
}

SEmitter* qV_PartSysImpl_Rnd::FindTarget(const SEmitterLink& link) const {
    for (const auto& emitter : emitters) {
        if (link.HasTargetId() ? emitter->hasId && emitter->id == link.targetId
                               : !link.targetName.empty() && emitter->name == link.targetName)
            return emitter.get();
    }
    return nullptr;
}

namespace {
// Whether target is emitter or one of its parents: making it emitter's parent
// would close a loop that the search for an instance's top template never
// leaves.
bool IsAncestorOrSelf(const SEmitterData* target, const SEmitterData* emitter, size_t limit) {
    for (size_t steps = 0; emitter && steps <= limit; ++steps, emitter = emitter->parent)
        if (emitter == target) return true;
    return false;
}
} // namespace

void qV_PartSysImpl_Rnd::LinkEmitters() {
    for (const auto& emitter : emitters) {
        if (emitter->level != 0) continue;
        for (const auto& link : emitter->links) {
            SEmitter* target = FindTarget(*link);
            if (target && !IsAncestorOrSelf(target, emitter.get(), emitters.size()))
                target->parent = emitter.get();
        }
    }
}

void qV_PartSysImpl_Rnd::FinishLoad() {
    size_t bytes = 0;
    for (const auto& emitter : emitters)
        bytes += emitter->RecordBytes();
    if (!recordShare_.Grow(bytes, "particle system " + Describe())) {
        emitters.clear();
        return;
    }
    if (recordOnly_) return;
    LinkEmitters();
    WarmUp();
    if (startOnLoad_) Start();
}
