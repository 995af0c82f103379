/*
 * Loads a complex animation resource, charges its records to the content budget, registers it with
 * the resource hub, and plays one of its functions by building a tree of qV_ComplexInstance for
 * each top-level object the function animates. Instantiate rebuilds every instance and lookup
 * table whenever the played function changes. Play and Stop reset time, loop offsets and nested
 * particle systems. Update advances time, then Evaluate resets each instance to its base, replays
 * every track at the current time, and UpdateInstance composes matrices down the tree and advances
 * the particle systems. instanceMap_, tagged_ and loopOffsets_ hold pointers into instances_ and
 * function_, so they are valid only until the next Instantiate.
 */
#include "engine/anim/qV_AnimImpl_Complex.h"
#include "engine/anim/qV_AnimImpl_ComplexHelpers.h"
#include "engine/fs/qV_PathRules.h"

#include "engine/anim/qV_Animation.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/math/qV_Ease.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"
#include "engine/serial/qV_ByteReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

using qv_complex::FollowedOrigin;
using qv_complex::FollowsObject;
using qv_complex::HasDepend;

namespace {

// Grids and crop rectangles ease with modes 1 to 3; anything else is linear.
float EaseKey(int32_t mode, float from, float to, float f) {
    // Equal endpoints return early, so a constant key pair yields exactly its value whatever the
    // mode.
    if (from == to) return from;
    return EaseBetween(mode, from, to, f);
}

// Modes 4 and up are a cubic Bezier through a's forward handle fm_v and b's backward handle bm_v.
// For example, at f = 0.5 the result is 0.125·a.v + 0.375·fm_v + 0.375·bm_v + 0.125·b.v; f = 0
// gives a.v and f = 1 gives b.v.
float Interpolate(const SFrame& a, const SFrame& b, float f) {
    if (a.mode >= 4) {
        const float g = 1 - f;
        return g * g * g * a.v + 3 * g * g * f * a.fm_v + 3 * g * f * f * b.bm_v + f * f * f * b.v;
    }
    return EaseBetween(a.mode, a.v, b.v, f);
}

// Unknown channel numbers are ignored. The grid, crop and text channels never reach here because
// EvaluateTrack handles them itself.
void ApplyChannel(qV_ComplexInstance& o, int32_t channel, float value) {
    switch (channel) {
    case Channel_PosX:
        o.offsetX = value;
        break;
    case Channel_PosY:
        o.offsetY = value;
        break;
    case Channel_ScaleX:
        o.scaleX = value;
        break;
    case Channel_ScaleY:
        o.scaleY = value;
        break;
    case Channel_Angle:
        o.angle = value;
        break;
    case Channel_Alpha:
        o.current.alpha = value;
        break;
    case Channel_ColorR:
        o.current.color_r = value;
        break;
    case Channel_ColorG:
        o.current.color_g = value;
        break;
    case Channel_ColorB:
        o.current.color_b = value;
        break;
    case Channel_Frame:
        // Frame is an integer draw parameter, so an eased frame value has its fraction cut off
        // rather than rounded.
        o.current.frame = qV_TruncateToInt<int32_t>(value);
        break;
    default:
        break;
    }
}

std::unique_ptr<qV_Text> MakeText(const STextSettings& s) {
    auto text = std::make_unique<qV_Text>();
    text->res = "assets/fonts/" + s.fontFile;
    if (s.maxWidth > 0) text->SetMaxWidth(s.maxWidth);
    if (s.maxHeight > 0) text->SetMaxHeight(s.maxHeight);
    text->SetShortTextType(s.shortTextType);
    if (s.hasMinFontSize) text->SetMinFontSize(s.minFontSize);
    if (s.hasMaxFontSize) text->SetMaxFontSize(s.maxFontSize);
    if (s.hasMinScaleX) text->SetMinScaleX(s.minScaleX);
    if (s.hasMinScaleY) text->SetMinScaleY(s.minScaleY);
    text->SetDoNotCrop(true);
    qV_TextStyle style;
    style.fontsize = s.size;
    style.fonttype = s.style;
    // format packs the horizontal alignment in bits 0–1 and the vertical one in bits 2–3. For
    // example, format 6 gives align 2 and align_v 1.
    style.align = s.format & 3;
    style.align_v = (s.format >> 2) & 3;
    style.fontcolor_r = s.r, style.fontcolor_g = s.g, style.fontcolor_b = s.b;
    style.linespacing = s.lineSpacing;
    style.display_outline = s.outline;
    style.outline_color_r = s.outlineR, style.outline_color_g = s.outlineG,
    style.outline_color_b = s.outlineB;
    style.outline_alpha = s.outlineA;
    style.outline_size = s.outlineSize;
    style.display_shadow = s.shadow;
    style.shadow_color_r = s.shadowR, style.shadow_color_g = s.shadowG, style.shadow_color_b = s.shadowB;
    style.shadow_alpha = s.shadowA;
    style.shadow_pos_x = s.shadowX, style.shadow_pos_y = s.shadowY;
    style.break_words = s.breakWords;
    text->SetStyle(style);
    return text;
}

// Every instance runs its own engine, a copy of the system the resource
// read once; an object whose function names no system gets an empty one.
std::unique_ptr<qV_PartSysImpl_Rnd> MakeParticles(const SAnimObject& s) {
    if (!s.hasParticles) return nullptr;
    auto system = std::make_unique<qV_PartSysImpl_Rnd>(nullptr, false);
    if (s.particles.system) system->LoadRecord(*s.particles.system);
    return system;
}

// What an instance of the object and its children takes (the text objects
// they make included; nested particle systems charge their own records).
size_t InstanceBytes(const SAnimObject& source) {
    constexpr size_t kTextBytes = sizeof(qV_Text) + 512;
    size_t bytes = sizeof(qV_ComplexInstance) + (source.hasText ? kTextBytes : 0);
    for (const SAnimObject& child : source.children)
        bytes += InstanceBytes(child);
    return bytes;
}

// The instance keeps a pointer into the resource's object record, so the resource must outlive it.
// Children are built recursively in record order.
qV_ComplexInstance MakeInstance(const SAnimObject& source) {
    qV_ComplexInstance instance;
    instance.source = &source;
    instance.resName = source.resName;
    qV_DrawParams& b = instance.base;
    b.frame = source.frame;
    b.blendmode = source.blendMode;
    b.blur = source.blur;
    b.grayscale = source.grayscale ? 1 : 0;
    b.drawoff_x = source.drawOffX;
    b.drawoff_y = source.drawOffY;
    // current starts as a copy of base, so an instance shows its base draw state before any
    // evaluation.
    instance.current = b;
    if (source.hasText) instance.text = MakeText(source.text);
    instance.particles = MakeParticles(source);
    for (const SAnimObject& child : source.children)
        instance.children.push_back(MakeInstance(child));
    return instance;
}

// Runs before every evaluation, so a channel with no key reached this frame falls back to its base
// value. animated = false makes UpdateInstance, DrawInstance and HitTestInstance skip an instance
// that no track touched, along with its children.
void ResetInstance(qV_ComplexInstance& o) {
    o.current = o.base;
    o.gridAnimated = false;
    o.cropAnimated = false;
    o.offsetX = o.offsetY = 0;
    o.scaleX = o.scaleY = 1;
    o.angle = 0;
    o.animated = false;
    o.particlesActive = false;
    for (qV_ComplexInstance& child : o.children)
        ResetInstance(child);
}

void ReleaseInstance(qV_ComplexInstance& o) {
    o.texture.reset();
    if (o.text) o.text->UnloadGraphics();
    if (o.particles) o.particles->Deactivate();
    for (qV_ComplexInstance& child : o.children)
        ReleaseInstance(child);
}

} // namespace

qV_AnimImpl_Complex::~qV_AnimImpl_Complex() = default;

// --- loading -------------------------------------------------------------------

void qV_AnimImpl_Complex::LoadXml(const tinyxml2::XMLDocument& document) {
    auto res = std::make_shared<qV_ComplexAnimRes>();
    res->name = qV_Animation::CacheKey(owner->GetResName());
    // On a parse failure the current resource and instances are left as they were.
    if (!res->LoadXml(document)) return;
    Adopt(std::move(res));
}

bool qV_AnimImpl_Complex::LoadBinary(qV_ByteReader& reader) {
    auto res = std::make_shared<qV_ComplexAnimRes>();
    res->name = qV_Animation::CacheKey(owner->GetResName());
    if (!res->LoadBinary(reader)) return false;
    Adopt(std::move(res));
    return true;
}

void qV_AnimImpl_Complex::Adopt(std::shared_ptr<qV_ComplexAnimRes> res) {
    // The records stay in the content budget while the resource lives.
    if (!res->share.Grow(res->RecordBytes(), "complex animation " + res->name)) return;
    if (qV_ResHub* hub = qV_Engine().resHub) hub->Add(res->name, res);
    SetResource(std::move(res));
}

void qV_AnimImpl_Complex::SetResource(std::shared_ptr<qV_Resource> resource) {
    // A resource of any other type leaves resource_ null, which makes calcType_ false and every
    // later function lookup fail.
    resource_ = std::dynamic_pointer_cast<qV_ComplexAnimRes>(resource);
    calcType_ = resource_ && resource_->calcType;
}

// --- functions and instances ---------------------------------------------------

void qV_AnimImpl_Complex::OnAnimFuncChanged(const std::string& oldName, const std::string& newName) {
    // The same name is rebuilt too when no function is held yet, for example after an earlier
    // lookup or budget charge failed.
    if (oldName != newName || !hasFunction_) Instantiate(newName);
}

void qV_AnimImpl_Complex::Instantiate(const std::string& name) {
    // Everything is cleared first, so a missing function or a refused charge leaves no instances
    // and hasFunction_ false.
    instances_.clear();
    instanceMap_.clear();
    tagged_.clear();
    loopOffsets_.clear();
    hasFunction_ = false;
    function_ = SFunction{};
    // The previous function's charge is released before the new one is requested, so the two are
    // never counted together.
    playShare_.Release();
    const SFunction* found = resource_ ? resource_->FindFunction(name) : nullptr;
    if (!found) return;
    // Each animation plays its own copy of the function and of the objects
    // it animates: charged like the records they come from.
    size_t bytes = qV_ComplexAnimRes::FunctionBytes(*found);
    // Ids with no top-level object are charged only for the function copy, matching the instances
    // actually made below.
    for (const auto& [id, entry] : found->objects)
        if (const SAnimObject* top = resource_->FindTopLevelById(id)) bytes += InstanceBytes(*top);
    if (!playShare_.Grow(bytes, "function " + name + " of complex animation " + resource_->name)) return;
    function_ = *found;
    hasFunction_ = true;
    // The stored tag overrides are applied to the fresh copy, so they carry over across function
    // switches.
    for (const auto& [tag, value] : valueOverrides_)
        ApplyValueOverride(tag, value);
    for (const auto& [tag, text] : textOverrides_)
        ApplyTextOverride(tag, text);
    for (const auto& [id, entry] : function_.objects) {
        // Only top-level objects are played on their own.
        const SAnimObject* top = resource_->FindTopLevelById(id);
        if (!top) continue;
        instances_.push_back(MakeInstance(*top));
    }
    // Sorting by posZ sets the drawing order; stable_sort keeps ties in function order. It has to
    // happen before RegisterInstance, because moving elements would leave stale pointers in
    // instanceMap_ and tagged_.
    std::stable_sort(instances_.begin(), instances_.end(),
                     [](const qV_ComplexInstance& a, const qV_ComplexInstance& b) {
                         return a.source->posZ < b.source->posZ;
                     });
    for (qV_ComplexInstance& instance : instances_) {
        RegisterInstance(instance);
        ApplyObjectOverrides(instance);
        if (active_) AcquireResources(instance);
    }
    // Each psFrameIndex is copied to the instance registered under that id, which may be a nested
    // child as well as a top-level object.
    for (auto& [id, entry] : function_.objects) {
        auto it = instanceMap_.find(id);
        if (it != instanceMap_.end()) it->second->particleFrameIndex = entry.psFrameIndex;
    }
    // function_ was just replaced, so the track addresses that key loopOffsets_ are new and need
    // fresh entries.
    ResetLoopOffsets();
}

void qV_AnimImpl_Complex::RegisterInstance(qV_ComplexInstance& instance) {
    // A duplicate object id or tag overwrites the earlier entry, so only the last registered
    // instance is found.
    instanceMap_[instance.source->objectId] = &instance;
    if (!instance.source->animTag.empty()) {
        tagged_[instance.source->animTag] = &instance;
        auto link = linked_.find(instance.source->animTag);
        // An object linked before this rebuild is attached again to the new instance that carries
        // its tag.
        if (link != linked_.end()) instance.linked = link->second;
    }
    for (qV_ComplexInstance& child : instance.children)
        RegisterInstance(child);
}

const qV_ComplexInstance* qV_AnimImpl_Complex::FindInstance(uint16_t objectId) const {
    auto it = instanceMap_.find(objectId);
    return it == instanceMap_.end() ? nullptr : it->second;
}

void qV_AnimImpl_Complex::AcquireResources(qV_ComplexInstance& instance) {
    qV_ResHub* hub = qV_Engine().resHub;
    // The old texture is dropped first, so an instance whose name is now empty or unknown shows no
    // stale picture.
    instance.texture.reset();
    if (hub && !instance.resName.empty()) instance.texture = hub->GetTexture(TexturePath(instance.resName));
    if (instance.text) instance.text->LoadGraphics();
    if (instance.particles) {
        instance.particles->textureFolder = qV_PathRules::FolderOf(owner->GetResName());
        instance.particles->Activate();
    }
    for (qV_ComplexInstance& child : instance.children)
        AcquireResources(child);
}

void qV_AnimImpl_Complex::ResetLoopOffsets() {
    for (auto& [id, entry] : function_.objects)
        for (SAnimLine& track : entry.tracks)
            loopOffsets_[&track] = 0;
}

void qV_AnimImpl_Complex::Activate() {
    active_ = true;
    for (qV_ComplexInstance& instance : instances_)
        AcquireResources(instance);
    // Every picture the file names is loaded now, so that switching
    // functions later reads no file.
    qV_ResHub* hub = qV_Engine().resHub;
    // The preload is skipped when the map already holds as many entries as the resource names, so
    // a repeated Activate reads nothing again.
    if (!hub || !resource_ || preloaded_.size() == resource_->resourceNames.size()) return;
    for (const std::string& name : resource_->resourceNames)
        preloaded_[name] = hub->GetTexture(TexturePath(name));
}

void qV_AnimImpl_Complex::Deactivate() {
    active_ = false;
    for (qV_ComplexInstance& instance : instances_)
        ReleaseInstance(instance);
    preloaded_.clear();
}

std::string qV_AnimImpl_Complex::TexturePath(const std::string& name) const {
    // rfind with position 0 tests for a prefix. Names starting with "assets" pass unchanged; any
    // other name gets the owner resource's folder in front.
    return name.rfind("assets", 0) == 0 ? name : qV_PathRules::FolderOf(owner->GetResName()) + name;
}

// --- playback ------------------------------------------------------------------

void qV_AnimImpl_Complex::Play(const std::string& function, const qV_ScriptHandle& trigger) {
    // The previous name is taken before the base class handles the call, and it is compared with
    // the requested one to decide whether to rebuild.
    const std::string old = animFunc;
    qV_AnimImpl::Play(function, trigger);
    OnAnimFuncChanged(old, function);
    if (!hasFunction_) return;
    time_ = 0;
    ResetLoopOffsets();
    for (qV_ComplexInstance& instance : instances_) {
        // Systems that loop on their own (particleProcessLoop) are left running; all others are
        // stopped and cleared, and then every system is started again.
        StopParticles(instance, true, false, false, false);
        StartParticles(instance);
    }
    // dt 0 shows the first pose without advancing any particle system.
    Evaluate(0);
}

void qV_AnimImpl_Complex::Stop() {
    playing = false;
    for (qV_ComplexInstance& instance : instances_)
        StopParticles(instance, true, false, false, false);
    time_ = 0;
    Evaluate(0);
}

bool qV_AnimImpl_Complex::SetPaused(bool paused) {
    // std::function is used so the lambda can call itself for the children.
    std::function<void(qV_ComplexInstance&)> pause = [&](qV_ComplexInstance& o) {
        if (o.particles) o.particles->SetPaused(paused);
        for (qV_ComplexInstance& child : o.children)
            pause(child);
    };
    for (qV_ComplexInstance& instance : instances_)
        pause(instance);
    return qV_AnimImpl::SetPaused(paused);
}

void qV_AnimImpl_Complex::StopParticles(qV_ComplexInstance& o, bool clear, bool sub, bool atEnd,
                                        bool parentSubOnce) {
    const SAnimObject& s = *o.source;
    // Process-loop systems are never stopped here. Otherwise a stop request always stops the
    // system, except at a part's end: there it stops only when the object runs a sub-function or
    // its parent runs a sub-function once (subFunc without subFuncLoop).
    if (!s.particleProcessLoop && (!atEnd || sub || parentSubOnce)) {
        if (o.particles) o.particles->Stop(clear);
        o.particlesActive = false;
    }
    for (qV_ComplexInstance& child : o.children)
        StopParticles(child, clear, sub, atEnd, s.subFunc && !s.subFuncLoop);
}

void qV_AnimImpl_Complex::StartParticles(qV_ComplexInstance& o) {
    if (o.particles) o.particles->Start();
    for (qV_ComplexInstance& child : o.children)
        StartParticles(child);
}

void qV_AnimImpl_Complex::Update(float dt) {
    // Nothing advances without a function, while not playing, or when no function name is set.
    if (!hasFunction_ || !playing || animFunc.empty()) return;
    time_ += dt;
    if (time_ >= function_.duration) {
        if (function_.loop) {
            // The wrap subtracts one duration. For example, with duration 2 and time 2.3 the time
            // becomes 0.3. A dt longer than two durations leaves time_ past the end until the next
            // update.
            time_ -= function_.duration;
            ResetLoopOffsets();
            for (auto& [id, entry] : function_.objects) {
                auto it = instanceMap_.find(id);
                if (it == instanceMap_.end() || it->second->source->particleProcessLoop) continue;
                // Restarted without clearing, so particles already alive finish their lives across
                // the loop.
                StopParticles(*it->second, false, it->second->source->subFunc, false, false);
                StartParticles(*it->second);
            }
        } else {
            playing = false;
            // A one-shot function is clamped to its last pose and evaluated once before the end
            // trigger runs. The return skips a second evaluation.
            time_ = function_.duration;
            Evaluate(dt);
            CallEndTrigger();
            return;
        }
    }
    Evaluate(dt);
}

void qV_AnimImpl_Complex::Evaluate(float dt) {
    for (qV_ComplexInstance& instance : instances_)
        ResetInstance(instance);
    for (auto& [id, entry] : function_.objects) {
        auto it = instanceMap_.find(id);
        if (it == instanceMap_.end()) continue;
        bool finished = false;
        qV_ComplexInstance& instance = *it->second;
        for (SAnimLine& track : entry.tracks)
            EvaluateTrack(track, instance, finished);
        // The particles of a finished part die out rather than vanish.
        if (finished && !instance.source->particleProcessLoop)
            StopParticles(instance, false, instance.source->subFunc, true, false);
    }
    // Instances are composed against default draw parameters; the owner's own parameters are
    // applied only when drawing.
    const qV_DrawParams root;
    for (qV_ComplexInstance& instance : instances_)
        UpdateInstance(instance, root, false, root, dt);
}

void qV_AnimImpl_Complex::EvaluateTrack(SAnimLine& track, qV_ComplexInstance& o, bool& finished) {
    const size_t count = track.KeyCount();
    if (count == 0) return;
    float& loopOffset = loopOffsets_[&track];
    // v is the track's local time: global time minus what its loops have already skipped back.
    const float v = time_ - loopOffset;
    auto keyTime = [&](size_t k) {
        return track.channel == Channel_Text ? track.textKeys[k].t : track.keys[k].t;
    };
    // i becomes the last key whose time is at or before v. i == count means v is before the first
    // key, and the track leaves the instance untouched. For example, with keys at 0, 1 and 2 and v
    // = 1.5, i = 1, next = 2 and f = 0.5.
    size_t i = count;
    for (size_t k = 0; k < count && v >= keyTime(k); ++k)
        i = k;
    if (i == count) return;
    const size_t last = count - 1;
    // Past the last key, a looping track adds the span from its loopFrame key to the last key to
    // its offset, so local time jumps back. For example, with keys 0, 1, 2, loopFrame 1 and v =
    // 2.2, the offset grows by 1 and the next frame reads about 1.2. This frame still shows the
    // last key.
    if (v > keyTime(last)) {
        if (track.loop)
            loopOffset += keyTime(last) - keyTime(static_cast<size_t>(track.loopFrame));
        else
            finished = true;
    }
    // On the last key next equals i, so span is 0, f is 0 and the last value holds.
    const size_t next = i == last ? i : i + 1;
    const float span = keyTime(next) - keyTime(i);
    const float f = span > 0 ? (v - keyTime(i)) / span : 0;
    switch (track.channel) {
    case Channel_Text:
        // Text keys switch text without interpolation.
        if (o.text) o.text->SetTextAndParams(track.textKeys[i].text, {});
        break;
    case Channel_Grid: {
        const SFrame& a = track.keys[i];
        const SFrame& b = track.keys[next];
        // The grid starts as key a's vertices. Only as many vertices as both keys have are eased,
        // and any extra vertices of a keep a's values.
        o.grid.assign(a.grid.vertices.begin(), a.grid.vertices.end());
        if (i != last) {
            const size_t n = std::min(o.grid.size(), b.grid.vertices.size());
            for (size_t k = 0; k < n; ++k) {
                const SVertex& va = a.grid.vertices[k];
                const SVertex& vb = b.grid.vertices[k];
                o.grid[k] = {EaseKey(a.mode, va.x, vb.x, f), EaseKey(a.mode, va.y, vb.y, f),
                             EaseKey(a.mode, va.tu, vb.tu, f), EaseKey(a.mode, va.tv, vb.tv, f)};
            }
        }
        o.gridAnimated = true;
        break;
    }
    case Channel_CropRect: {
        const SFrame& a = track.keys[i];
        const SFrame& b = track.keys[next];
        o.crop = a.crop;
        if (i != last)
            o.crop = {EaseKey(a.mode, a.crop.x, b.crop.x, f), EaseKey(a.mode, a.crop.y, b.crop.y, f),
                      EaseKey(a.mode, a.crop.w, b.crop.w, f), EaseKey(a.mode, a.crop.h, b.crop.h, f)};
        o.cropAnimated = true;
        break;
    }
    default: {
        const float value = i == last ? track.keys[i].v : Interpolate(track.keys[i], track.keys[next], f);
        ApplyChannel(o, track.channel, value);
        break;
    }
    }
    o.animated = true;
    // particlesActive turns on once the reached key index is at least the object's psFrameIndex;
    // ResetInstance clears it again before every evaluation.
    if (static_cast<int32_t>(i) >= o.particleFrameIndex) o.particlesActive = true;
}

void qV_AnimImpl_Complex::UpdateInstance(qV_ComplexInstance& o, const qV_DrawParams& p, bool hasParent,
                                         const qV_DrawParams& parentBase, float dt) {
    // An untouched instance skips its whole subtree, including the particle updates of its
    // children.
    if (!o.animated) return;
    const SAnimObject& s = *o.source;
    // With calcType_ set, the track offsets are taken relative to the object's draw offset, and a
    // child is placed relative to its parent's draw offset.
    if (calcType_) {
        o.offsetX -= o.current.drawoff_x;
        o.offsetY -= o.current.drawoff_y;
    }
    float tx = o.offsetX + s.posX, ty = o.offsetY + s.posY;
    if (calcType_ && hasParent) {
        tx += parentBase.drawoff_x;
        ty += parentBase.drawoff_y;
    }
    // The object is scaled, then rotated about its own origin, then placed, and then carried by
    // the parent's matrix.
    o.current.matrix = qV_Matrix::Scale(o.scaleX, o.scaleY) * qV_Matrix::RotationZ(o.angle) *
                       qV_Matrix::Translation(tx, ty) * p.matrix;
    qV_ComposeInherited(o.current, p);
    if (o.particles && o.particlesActive) {
        const qV_Matrix& m = o.current.matrix;
        // A particle-free object's particles stay where they were born, new
        // ones start where the object is now.
        if (FollowsObject(s, *o.particles)) {
            float x = 0, y = 0;
            FollowedOrigin(s, m, x, y);
            o.particles->FollowOrigin(x, y);
        }
        // A world-space system that follows the object's scale gets it for
        // the particles born during this update.
        const bool followScale = s.particleFree && HasDepend(s, Channel_ScaleX, Channel_ScaleY);
        if (followScale) {
            // The scale is the length of each matrix row. For example, a row (0, 2) gives scale 2.
            o.particles->particleScaleX = std::hypot(m.m[0][0], m.m[0][1]);
            o.particles->particleScaleY = std::hypot(m.m[1][0], m.m[1][1]);
        }
        o.particles->Update(dt);
        // The scale is reset right after the update, so only particles born during this update get
        // it.
        if (followScale) o.particles->particleScaleX = o.particles->particleScaleY = 1;
    }
    for (qV_ComplexInstance& child : o.children)
        UpdateInstance(child, o.current, true, o.current, dt);
}
