/*
 * Scene object "partsys" that owns at most one particle engine (impl_) and passes its lifecycle on
 * to it. InitRes picks the engine from the resource: a ".prst" binary of kind "rnd" when it exists
 * and can be read, else the XML file, whose root type selects the "rnd" or "xal" engine. FreeRes
 * drops the engine and lets the next InitRes load again. Graphics loading, updates, drawing,
 * parameter tables and census counts reach the engine only when one is set. DrawSelf keeps the
 * last draw params, which location offset messages are given later.
 */
#include "engine/particles/qV_ParticleSystem.h"

#include "engine/bus/qV_MessageId.h"
#include "engine/core/Log.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/data/qV_XmlLoad.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleFormat.h"
#include "engine/scene/qV_LocationOffset.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_SceneCensus.h"
#include "engine/serial/qV_ByteReader.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // Evaluated at compile time, so each field name is looked up in kParticleFields during
    // compilation, not on every load.
    return qV_Field(kParticleFields, name);
}
} // namespace

qV_ParticleSystem::qV_ParticleSystem() {
    // Goes through this class's own OnMessage, which hands it to qV_LocationOffsetMessage with
    // this object as both arguments; the destructor does the same with the destroy command.
    OnMessage(&qV_Msg::Command_InitializeListener, nullptr);
}

qV_ParticleSystem::~qV_ParticleSystem() {
    OnMessage(&qV_Msg::Command_DestroyListener, nullptr);
}

void qV_ParticleSystem::OnMessage(qV_MessageId* id, qV_DataTable*) {
    float dx = 0, dy = 0;
    // qV_LocationOffsetMessage is given the params of the last draw and fills dx, dy; the engine
    // hears of the shift only when it returns true and an engine exists.
    if (qV_LocationOffsetMessage(id, *this, *this, lastDrawParams_, dx, dy) && impl_)
        impl_->OnLocationOffset(dx, dy);
}

void qV_ParticleSystem::ResetDefaults() {
    qV_Object::ResetDefaults();
    // The engine goes with the other defaults; a new one comes only from InitRes or SetImpl.
    impl_.reset();
    lastDrawParams_ = qV_DrawParams{};
}

void qV_ParticleSystem::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    // A table set before any engine exists reaches only the base object, not the engine's
    // properties listed in PropertyDocs.
    if (impl_) impl_->SetProperties(table);
}

void qV_ParticleSystem::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    if (impl_) impl_->GetProperties(table);
}

// --- loading -------------------------------------------------------------------

void qV_ParticleSystem::InitRes() {
    // resPrepared is set before any load, so repeated calls do nothing until FreeRes clears it,
    // and a failed load is not retried either.
    if (resPrepared) return;
    resPrepared = true;
    // The earlier engine goes first, so every failure below leaves the object with none.
    impl_.reset();
    if (res.empty()) return;
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return;
    const std::string binary = res + ".prst";
    // Only a false return from LoadFromBinary falls through to XML. Example: res "fx/spark" tries
    // "fx/spark.prst" first, then the path XmlPathOf gives for "fx/spark".
    if (files->Exists(binary) && LoadFromBinary(binary)) return;
    LoadFromXml(qV_PathRules::XmlPathOf(res));
}

bool qV_ParticleSystem::LoadFromBinary(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A non-zero ReadFile result is the only case that returns false and lets InitRes try the XML.
    if (qV_Engine().fileManager->ReadFile(path, bytes) != 0) return false;
    qV_ByteBuffer buffer(std::move(bytes));
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind)) {
        Log("Error: particle system %s is damaged: no kind", path.c_str());
        // Damaged or unknown content returns true after logging, so the XML is not tried and impl_
        // stays empty.
        return true;
    }
    if (kind != "rnd") {
        Log("Error: particle system %s holds an unknown kind '%s'", path.c_str(), kind.c_str());
        return true;
    }
    // Only "rnd" engines are read from the binary form.
    auto engine = std::make_unique<qV_PartSysImpl_Rnd>(this);
    if (!engine->LoadBinary(reader)) {
        Log("Error: particle system %s is damaged near byte %zu", path.c_str(), buffer.Position());
        return true;
    }
    // impl_ is set only after LoadBinary succeeded, so a half-read engine is discarded with the
    // unique_ptr.
    impl_ = std::move(engine);
    return true;
}

// What makes an emitter file silently show nothing, or show it the old way:
// said in developer mode, with the line.
void qV_ParticleSystem::CheckEmitterXml(const std::string& path, const tinyxml2::XMLElement& root) {
    // Nothing is checked outside developer mode.
    if (!qV_DevChecksOn()) return;
    if (!root.Attribute(Field("ver"))) {
        const qV_DevWhere where(path + ":" + std::to_string(root.GetLineNum()));
        qV_DevWarn("psver:" + path,
                   "<ps> has no ver attribute, so the old emitter format is assumed (one speed "
                   "curve, counts per lifetime); write ver=\"1.3\" for the current one.");
    }
    // Each <emit> element needs both scale curves under <particles>; when <particles> itself is
    // missing, both checks fail.
    for (const auto* e = root.FirstChildElement(Field("emit")); e; e = e->NextSiblingElement(Field("emit"))) {
        const tinyxml2::XMLElement* particles = e->FirstChildElement(Field("particles"));
        for (const char* curve : {"scale_x", "scale_y"}) {
            if (particles && particles->FirstChildElement(curve)) continue;
            const qV_DevWhere where(path + ":" + std::to_string(e->GetLineNum()));
            // The key is built from curve, path and line, so it differs for each curve of each
            // emitter.
            qV_DevWarn(std::string("pscurve:") + curve + ":" + path + ":" + std::to_string(e->GetLineNum()),
                       std::string("the emitter has no <particles><") + curve +
                           "> curve, so its particles have size 0 and are invisible; add one, e.g. <" +
                           curve + "><p t=\"0\" v=\"1\"/></" + curve + ">.");
        }
    }
}

void qV_ParticleSystem::LoadFromXml(const std::string& path) {
    qV_XmlLoad xml;
    // The root must be named "ps"; results other than the three handled return without a log.
    switch (xml.Read(path, Field("ps"), "particle system " + path)) {
    case qV_XmlLoad::Loaded:
        break;
    case qV_XmlLoad::Unreadable:
        Log("Error: particle system %s", xml.error.c_str());
        return;
    case qV_XmlLoad::WrongRoot:
        Log("Error: particle system %s has no root element 'ps'", path.c_str());
        return;
    default:
        return;
    }
    const tinyxml2::XMLElement* root = xml.root;
    const char* type = root->Attribute(Field("type"));
    const std::string kind = type ? type : "";
    // A root with no type, or an empty one, is logged as the deprecated "complex" kind, and no
    // engine is made.
    if (kind.empty()) {
        Log("Error: type 'complex' of particle system is deprecated - res = '%s'", res.c_str());
        return;
    }
    std::unique_ptr<qV_PartSysImpl> engine;
    if (kind == "rnd") {
        // Only "rnd" files get the developer checks; "xal" files are loaded without them.
        CheckEmitterXml(path, *root);
        engine = std::make_unique<qV_PartSysImpl_Rnd>(this);
    } else if (kind == "xal") {
        engine = std::make_unique<qV_PartSysImpl_Xal>(this);
    } else {
        Log("Error: particle system %s has an unknown type '%s'", path.c_str(), kind.c_str());
        return;
    }
    // LoadXml returns nothing to test, so whatever it read becomes the engine.
    engine->LoadXml(*root);
    impl_ = std::move(engine);
}

void qV_ParticleSystem::SetImpl(std::unique_ptr<qV_PartSysImpl> engine) {
    impl_ = std::move(engine);
    // The owner pointer is set here because the engine was built elsewhere; a null engine just
    // empties impl_.
    if (impl_) impl_->owner = this;
}

void qV_ParticleSystem::FreeRes() {
    // Clearing resPrepared lets a later InitRes load afresh.
    impl_.reset();
    resPrepared = false;
}

void qV_ParticleSystem::LoadGraphics() {
    // graphicsLoaded pairs the calls, so Activate runs once per load and Deactivate once per
    // unload.
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    if (impl_) impl_->Activate();
}

void qV_ParticleSystem::UnloadGraphics() {
    if (!graphicsLoaded) return;
    graphicsLoaded = false;
    if (impl_) impl_->Deactivate();
}

// --- per frame -----------------------------------------------------------------

void qV_ParticleSystem::AddToCensus(qV_SceneCensus& census) const {
    if (!impl_) return;
    // The system is counted only while its engine plays.
    if (impl_->IsPlaying()) ++census.particleSystems;
    // Legacy particles live on after their engine stopped emitting.
    census.particles += impl_->GetParticleCount();
}

void qV_ParticleSystem::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    // A destroyed object still runs the base Update, but its engine no longer advances; dt is the
    // frame's step.
    if (impl_ && !IsDestroyed()) impl_->Update(frameTime.dt);
}

void qV_ParticleSystem::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    // Kept even without an engine, for location offset messages and LastDrawParams.
    lastDrawParams_ = params;
    if (impl_) impl_->Render(render, params);
}

std::span<const qV_PropertyDoc> qV_ParticleSystem::PropertyDocs() {
    // Static storage, so the returned span stays valid for the whole program.
    static const qV_PropertyDoc kDocs[] = {
        {"playing", "Set true to start emitting, false to stop (see clear).", "bool"},
        {"pause", "Freezes the particles where they are.", "bool"},
        {"clear",
         "With playing = false in the same table: true (default) removes the living particles at once, false "
         "lets them live out.",
         "bool"},
    };
    return kDocs;
}
