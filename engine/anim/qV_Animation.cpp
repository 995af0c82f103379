/*
 * Turns a scene object into a player for one animation resource. InitRes picks an implementation,
 * in this order: a resource already shared under CacheKey(res), then a binary "<res>.anm" file of
 * kind "complex", then the XML document, which may hold a frame, complex or flash-style animation.
 * After that the object passes its params, graphics loading, updates, drawing, input, census
 * counts and child transforms to that implementation. Children with an anim_tag are linked to the
 * implementation, and linked_ records those links so the ordinary child drawing and input passes
 * skip them. implCalls_ counts calls into Update so that FreeRes, if called during one, keeps the
 * implementation alive in retired_.
 */
#include "engine/anim/qV_Animation.h"

#include "engine/anim/qV_AnimFormats.h"
#include "engine/anim/qV_AnimImpl_Complex.h"
#include "engine/anim/qV_AnimImpl_Flash.h"
#include "engine/anim/qV_AnimImpl_Frame.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/data/qV_XmlLoad.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_LocationOffset.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_SceneCensus.h"
#include "engine/serial/qV_ByteReader.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // Consteval, so every field name used in this file is looked up in kAnimationRootFields at
    // compile time.
    return qV_Field(kAnimationRootFields, name);
}
} // namespace

qV_Animation::qV_Animation() {
    // impl_ is still empty here, so this initialize command reaches only qV_LocationOffsetMessage
    // and no implementation.
    OnMessage(&qV_Msg::Command_InitializeListener, nullptr);
}

qV_Animation::~qV_Animation() {
    OnMessage(&qV_Msg::Command_DestroyListener, nullptr);
}

void qV_Animation::OnMessage(qV_MessageId* id, qV_DataTable*) {
    float dx = 0, dy = 0;
    // The helper reports whether this message moved the object and fills dx and dy. The
    // implementation hears of the offset only when it exists.
    if (qV_LocationOffsetMessage(id, *this, *this, lastDrawParams_, dx, dy) && impl_)
        impl_->OnLocationOffset(dx, dy);
}

void qV_Animation::ResetDefaults() {
    qV_Object::ResetDefaults();
    // After the base reset, the implementation, the link map and the remembered draw params are
    // dropped too.
    impl_.reset();
    linked_.clear();
    lastDrawParams_ = qV_DrawParams{};
}

void qV_Animation::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    // Without an implementation only the base object takes the table. Otherwise the links are
    // rebuilt from the current children once the implementation has its new properties.
    if (!impl_) return;
    impl_->SetProperties(table);
    RebuildLinkedChildren();
}

void qV_Animation::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    if (!impl_) return;
    impl_->GetProperties(table);
    // A full query adds the implementation's extra properties after its normal ones.
    if (full) impl_->GetFullProperties(table);
}

// --- loading -------------------------------------------------------------------

void qV_Animation::InitRes() {
    // Runs once until FreeRes clears resPrepared, and any previous implementation is discarded
    // before the new one is chosen.
    if (resPrepared) return;
    resPrepared = true;
    impl_.reset();
    if (res.empty()) return;
    // A frame or complex resource already parsed by another animation of the same res is found
    // under the suffixed key and reused, with no file read.
    if (qV_ResHub* hub = qV_Engine().resHub)
        if (auto cached = hub->Find(CacheKey(res))) {
            CreateFromCache(cached);
            return;
        }
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return;
    // The binary form wins when it exists. For example, res "ui/star" tries "ui/star.anm" first
    // and otherwise the XML path that qV_PathRules gives for it.
    const std::string binary = res + ".anm";
    if (files->Exists(binary))
        CreateFromBinary(binary);
    else
        CreateFromXml(qV_PathRules::XmlPathOf(res));
}

void qV_Animation::CreateFromCache(const std::shared_ptr<qV_Resource>& cached) {
    // Only frame and complex resources are recognised. Any other cached type leaves impl_ empty,
    // so the object has no content.
    if (auto frames = std::dynamic_pointer_cast<qV_AnimImpl_Frame::qV_FrameAnimRes>(cached)) {
        impl_ = std::make_unique<qV_AnimImpl_Frame>(this);
        impl_->SetResource(frames);
        return;
    }
    if (auto complex = std::dynamic_pointer_cast<qV_ComplexAnimRes>(cached)) {
        impl_ = std::make_unique<qV_AnimImpl_Complex>(this);
        impl_->SetResource(complex);
    }
}

void qV_Animation::CreateFromBinary(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A nonzero result from ReadFile means the read failed, and the object stays without an
    // implementation.
    if (qV_Engine().fileManager->ReadFile(path, bytes) != 0) return;
    // Records take many times the bytes they are read from: what they can
    // take is charged while they are read.
    qV_ContentShare reading;
    // The budget is charged the file size times kBinaryExpansion before any parsing. If Grow
    // refuses, the file is never parsed.
    if (!reading.Grow(bytes.size() * qV_ComplexAnimRes::kBinaryExpansion, "animation " + path)) return;
    qV_ByteBuffer buffer(std::move(bytes));
    qV_ByteReader reader(buffer);
    std::string kind;
    // The first tagged string names the kind. Only "complex" has a binary reader, so any other
    // kind is logged and rejected.
    if (!reader.ReadTaggedString(kind)) {
        Log("Error: animation %s is damaged: no kind", path.c_str());
        return;
    }
    if (kind != "complex") {
        Log("Error: animation %s holds an unknown kind '%s'", path.c_str(), kind.c_str());
        return;
    }
    impl_ = std::make_unique<qV_AnimImpl_Complex>(this);
    // A partly filled implementation is discarded on failure. The logged offset is the buffer
    // position where reading stopped.
    if (!impl_->LoadBinary(reader)) {
        Log("Error: animation %s is damaged near byte %zu", path.c_str(), buffer.Position());
        impl_.reset();
    }
}

void qV_Animation::CreateFromXml(const std::string& path) {
    qV_XmlLoad xml;
    // Only an Unreadable outcome is logged. Any other outcome that is not Loaded returns silently
    // with impl_ empty.
    const qV_XmlLoad::Outcome outcome = xml.Read(path, Field("animation"), "animation " + path);
    if (outcome == qV_XmlLoad::Unreadable) Log("Error: animation %s", xml.error.c_str());
    if (outcome != qV_XmlLoad::Loaded) return;
    const tinyxml2::XMLElement* root = xml.root;
    const char* type = root->Attribute(Field("type"));
    const std::string kind = type ? type : "";
    // A type of "frame" or "complex" picks that kind. With no type at all, a root carrying both
    // version and fps is flash-style. Anything else, such as type "foo", creates nothing.
    if (kind == "frame") {
        impl_ = std::make_unique<qV_AnimImpl_Frame>(this);
    } else if (kind == "complex") {
        impl_ = std::make_unique<qV_AnimImpl_Complex>(this);
    } else if (kind.empty() && root->Attribute(Field("version")) && root->Attribute(Field("fps"))) {
        impl_ = std::make_unique<qV_AnimImpl_Flash>(this);
    } else {
        return;
    }
    // The implementation gets the whole document, not only the root element.
    impl_->LoadXml(xml.document);
}

void qV_Animation::FreeRes() {
    // While Update is inside the implementation (implCalls_ > 0), it is parked in retired_ instead
    // of destroyed, so the running call returns into a live object. Update frees it after the
    // outermost call ends.
    if (implCalls_ > 0)
        retired_ = std::move(impl_);
    else
        impl_.reset();
    linked_.clear();
    // Clearing resPrepared lets the next InitRes build the content again.
    resPrepared = false;
}

void qV_Animation::LoadGraphics() {
    // The graphicsLoaded flag keeps Activate and Deactivate paired, whatever the number of calls.
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    if (impl_) impl_->Activate();
}

void qV_Animation::UnloadGraphics() {
    if (!graphicsLoaded) return;
    if (impl_) impl_->Deactivate();
    graphicsLoaded = false;
}

std::shared_ptr<qV_Texture> qV_Animation::GetTexture() const {
    return impl_ ? impl_->GetTexture() : nullptr;
}

// --- per frame -----------------------------------------------------------------

namespace {

// Particle systems nested in a complex animation's objects.
void CountNestedParticles(const std::vector<qV_ComplexInstance>& instances, qV_SceneCensus& census) {
    // A nested system adds to particleSystems only when it is active and playing. Its particle
    // count is added whenever it is active, and children are walked at every depth.
    for (const qV_ComplexInstance& instance : instances) {
        if (instance.particles && instance.particlesActive) {
            if (instance.particles->IsPlaying()) ++census.particleSystems;
            census.particles += instance.particles->GetParticleCount();
        }
        CountNestedParticles(instance.children, census);
    }
}

} // namespace

void qV_Animation::AddToCensus(qV_SceneCensus& census) const {
    if (!impl_) return;
    if (impl_->IsPlaying()) ++census.playing;
    // Complex animations are the only kind whose nested particle systems are counted.
    if (const auto* complex = dynamic_cast<const qV_AnimImpl_Complex*>(impl_.get()))
        CountNestedParticles(complex->Instances(), census);
}

void qV_Animation::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    if (!impl_ || IsDestroyed()) return;
    // Brackets the call so that a FreeRes triggered inside it, for example by an end trigger
    // changing res, retires the implementation instead of deleting it. The retired one is released
    // here once no call is left.
    ++implCalls_;
    impl_->Update(frameTime.dt);
    --implCalls_;
    if (implCalls_ == 0) retired_.reset();
}

void qV_Animation::PlayFunction(const std::string& function, const qV_ScriptHandle& endTrigger) {
    if (!impl_) return;
    impl_->Play(function, endTrigger);
    // Starting a function can change which children the implementation positions, so the links are
    // rebuilt afterwards.
    RebuildLinkedChildren();
}

void qV_Animation::StartCursorSequence(qV_Object& object, const std::string& sequence) {
    // The dynamic_cast leaves cursors that are not animations untouched.
    if (auto* animation = dynamic_cast<qV_Animation*>(&object)) animation->PlayFunction(sequence, nullptr);
}

void qV_Animation::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    // Kept for OnMessage's offset handling and for LastDrawParams.
    lastDrawParams_ = params;
    if (impl_) impl_->Render(render, params);
}

void qV_Animation::DrawChildren(qV_Render& render, const qV_DrawParams& params) {
    // While the implementation is idle, the links are rebuilt on every draw, so children attached
    // or retagged since then are picked up. Linked children are then left to the implementation.
    if (impl_ && !impl_->IsPlaying()) RebuildLinkedChildren();
    // The implementation draws linked children itself.
    for (qV_Object* child : children)
        if (!IsLinked(child)) child->Draw(render, params);
}

qV_Object* qV_Animation::DispatchInputToChildren(const qV_InputEvent& event, qV_Object* hit,
                                                 const qV_DrawParams& params) {
    qV_TreeWalkGuard guard;
    // The implementation hit-tests first and may replace hit. If that destroyed this object, the
    // children are not visited.
    if (impl_) hit = impl_->HitTest(event, hit, params);
    if (IsDestroyed()) return hit;
    // Linked children have input switched off for the base walk, so it does not test them a second
    // time. Their previous flags are restored afterwards, except on children destroyed during the
    // dispatch.
    std::vector<std::pair<qV_Object*, bool>> excluded;
    for (qV_Object* child : children)
        if (IsLinked(child)) {
            excluded.emplace_back(child, child->input);
            child->input = false;
        }
    hit = qV_Object::DispatchInputToChildren(event, hit, params);
    for (auto& [child, input] : excluded)
        if (!child->IsDestroyed()) child->input = input;
    return hit;
}

// --- children ------------------------------------------------------------------

bool qV_Animation::IsLinked(const qV_Object* child) const {
    // A child counts as linked only when linked_ maps its tag to this exact pointer. Another child
    // carrying the same tag does not count.
    if (child->anim_tag.empty()) return false;
    auto it = linked_.find(child->anim_tag);
    return it != linked_.end() && it->second == child;
}

void qV_Animation::RebuildLinkedChildren() {
    if (!impl_) return;
    // Nothing to link (the usual case): no work, no allocation per frame.
    if (linked_.empty() && std::none_of(children.begin(), children.end(),
                                        [](const qV_Object* c) { return !c->anim_tag.empty(); }))
        return;
    // Every old link is dropped before relinking, so destroyed or untagged children fall out. When
    // two children share a tag, the later one in children order ends up in linked_.
    for (const auto& entry : linked_)
        impl_->UnlinkChild(entry.first);
    linked_.clear();
    for (qV_Object* child : children) {
        if (child->IsDestroyed() || child->anim_tag.empty()) continue;
        impl_->LinkChild(child->anim_tag, child);
        linked_[child->anim_tag] = child;
    }
}

void qV_Animation::AttachChild(qV_Object* child) {
    qV_Object::AttachChild(child);
    // Links only when the base attach made this object the parent and the child carries a tag.
    if (!impl_ || !child || child->parent != this || child->anim_tag.empty()) return;
    impl_->LinkChild(child->anim_tag, child);
    linked_[child->anim_tag] = child;
}

qV_Object* qV_Animation::DetachChild(qV_Object* child, bool recursive) {
    // The implementation is told about the removal of any direct child. Linked ones are also
    // unlinked before the base detach runs.
    if (child && child->parent == this && impl_) impl_->OnChildRemoved(child);
    if (child && child->parent == this && IsLinked(child)) {
        if (impl_) impl_->UnlinkChild(child->anim_tag);
        linked_.erase(child->anim_tag);
    }
    return qV_Object::DetachChild(child, recursive);
}

qV_Matrix qV_Animation::GetChildMatrix(qV_Object* child) {
    qV_Matrix m;
    // The implementation's transform wins when it has one for this child, and the base matrix is
    // used otherwise.
    if (impl_ && impl_->GetChildTransform(child, m)) return m;
    return qV_Object::GetChildMatrix(child);
}

void qV_Animation::GetChildScale(const qV_Object* child, float& sx, float& sy) const {
    if (impl_ && impl_->GetChildScale(child, sx, sy)) return;
    qV_Object::GetChildScale(child, sx, sy);
}

qV_Rect qV_Animation::GetDrawRect() const {
    // Without an implementation the draw rect is an empty default rect.
    return impl_ ? impl_->GetBounds() : qV_Rect{};
}

std::span<const qV_PropertyDoc> qV_Animation::PropertyDocs() {
    // Static, so the same table is returned on every call.
    static const qV_PropertyDoc kDocs[] = {
        {"playing", "Whether the sequence animfunc plays; set true to start it.", "bool"},
        {"animfunc", "The name of the sequence of the animation resource to play.", "string"},
        {"endtrig",
         "Called as endtrig({sender = name}) when the sequence ends; a function or a line of code.",
         "function"},
        {"frame", "The current frame (complex animations count 1/60 s steps).", "int"},
    };
    return kDocs;
}
