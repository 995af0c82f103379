#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_ResHub.h"
#include "engine/serial/qV_ByteReader.h"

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

void qV_PartSysImpl_Rnd::Forget() {
    Stop(true);
    sim_.Forget();
}

void qV_PartSysImpl_Rnd::LoadRecord(const qV_PartSysImpl_Rnd& record) {
    Forget();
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
    Forget();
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

void qV_PartSysImpl_Rnd::LoadXml(const tinyxml2::XMLElement& root) {
    Forget();
    qV_PartSysRndLoader::ReadXml(root, *this);
    FinishLoad();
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
    qV_PartSysRndLoader::ParseVersion(*this);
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
    qV_PartSysRndLoader::LinkEmitters(*this);
    sim_.WarmUp();
    if (startOnLoad_) Start();
}

// --- playing -------------------------------------------------------------------

void qV_PartSysImpl_Rnd::Start() {
    if (playing) return;
    playing = true;
    originInitialised_ = false;
    sim_.Start();
}

void qV_PartSysImpl_Rnd::Stop(bool clear) {
    playing = false;
    originInitialised_ = false;
    sim_.Stop(clear);
}

void qV_PartSysImpl_Rnd::Update(float dt) {
    if (paused || !playing || dt == 0) return;
    sim_.Update(dt);
}

int qV_PartSysImpl_Rnd::GetParticleCount() const {
    return sim_.ParticleCount();
}

// --- pictures and drawing ------------------------------------------------------

void qV_PartSysImpl_Rnd::Activate() {
    qV_ResHub* hub = qV_Engine().resHub;
    if (!hub) return;
    const std::string folder = owner ? qV_PathRules::FolderOf(owner->GetResName()) : textureFolder;
    draw_.Activate(*hub, emitters, sim_.Instances(), folder);
}

void qV_PartSysImpl_Rnd::Deactivate() {
    sim_.ForgetMasks();
    draw_.Deactivate(emitters, sim_.Instances());
}

void qV_PartSysImpl_Rnd::OnLocationOffset(float dx, float dy) {
    if (!free) return;
    pendingOffsetX_ += dx;
    pendingOffsetY_ += dy;
    pendingOffset_ = true;
}

void qV_PartSysImpl_Rnd::FollowOrigin(float x, float y) {
    if (sim_.TotalTime() <= 0) sim_.ShiftParticles(x - sim_.OriginX(), y - sim_.OriginY());
    sim_.SetOrigin(x, y);
}

void qV_PartSysImpl_Rnd::Render(qV_Render& render, const qV_DrawParams& params, const qV_DrawParams& outer) {
    // Both blocks folded into one, in the order the object tree composes
    // them: the system's world transform is its own block's followed by the
    // outer one's, which is also where a free system stands.
    qV_DrawParams both = params;
    qV_ComposeInherited(both, outer);
    both.matrix = params.matrix * outer.matrix;
    Render(render, both);
}

void qV_PartSysImpl_Rnd::Render(qV_Render& render, const qV_DrawParams& params) {
    if (!playing && !paused) return;
    if (free) {
        // Particles stay where they were born while new ones follow the
        // object: the origin is the object's world position.
        const float wx = params.matrix.m[3][0], wy = params.matrix.m[3][1];
        if (!originInitialised_) {
            originInitialised_ = true;
            sim_.ShiftParticles(wx - sim_.OriginX(), wy - sim_.OriginY());
        }
        sim_.SetOrigin(wx, wy);
        if (pendingOffset_) {
            sim_.ShiftParticles(pendingOffsetX_, pendingOffsetY_);
            pendingOffsetX_ = pendingOffsetY_ = 0;
            pendingOffset_ = false;
        }
    }
    draw_.Draw(render, params, sim_.Active(), free);
}
