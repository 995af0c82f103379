#include "engine/anim/qV_AnimImpl_Complex.h"

#include "engine/anim/qV_Animation.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"
#include "engine/serial/qV_ByteReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;

float Ease(int32_t mode, float from, float to, float f) {
    switch (mode) {
    case 1:
        return from + (std::sin(f * kHalfPi - kHalfPi) + 1) * (to - from);
    case 2:
        return from + std::sin(f * kHalfPi) * (to - from);
    case 3:
        return from + (std::sin(f * kPi - kHalfPi) + 1) / 2 * (to - from);
    default:
        return from + (to - from) * f;
    }
}

// Grids and crop rectangles ease with modes 1 to 3; anything else is linear.
float EaseKey(int32_t mode, float from, float to, float f) {
    if (from == to) return from;
    return Ease(mode >= 1 && mode <= 3 ? mode : 0, from, to, f);
}

float Interpolate(const SFrame& a, const SFrame& b, float f) {
    if (a.mode >= 4) {
        const float g = 1 - f;
        return g * g * g * a.v + 3 * g * g * f * a.fm_v + 3 * g * f * f * b.bm_v + f * f * f * b.v;
    }
    return Ease(a.mode, a.v, b.v, f);
}

// Truncated to an int; NaN and values beyond the range (a damaged file, a
// run of years) stay inside it.
int32_t WholeNumber(float value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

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
        o.current.frame = WholeNumber(value);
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

// Every instance runs its own engine, loaded from the description the
// resource keeps; a description that no longer loads gives no system.
std::unique_ptr<qV_PartSysImpl_Rnd> MakeParticles(const SAnimObject& s, const qV_ComplexAnimRes& res) {
    if (!s.hasParticles) return nullptr;
    auto system = std::make_unique<qV_PartSysImpl_Rnd>(nullptr, false);
    if (!s.particles.bytes.empty()) {
        qV_ByteBuffer buffer(s.particles.bytes);
        qV_ByteReader reader(buffer);
        system->UseResourceGroup(res.resourceGroup.get());
        if (!system->LoadBinary(reader)) return nullptr;
    } else if (!s.particles.xml.empty()) {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(s.particles.xml.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return nullptr;
        system->LoadXml(*doc.RootElement());
    }
    return system;
}

bool HasDepend(const SAnimObject& s, int32_t a, int32_t b) {
    return std::any_of(s.dependParams.begin(), s.dependParams.end(),
                       [&](const SDependendParam& d) { return d.channel == a || d.channel == b; });
}

qV_ComplexInstance MakeInstance(const SAnimObject& source, const qV_ComplexAnimRes& res) {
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
    instance.current = b;
    if (source.hasText) instance.text = MakeText(source.text);
    instance.particles = MakeParticles(source, res);
    for (const SAnimObject& child : source.children)
        instance.children.push_back(MakeInstance(child, res));
    return instance;
}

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
    if (qV_ResHub* hub = qV_Engine().resHub) hub->Add(res->name, res);
    SetResource(std::move(res));
}

void qV_AnimImpl_Complex::SetResource(std::shared_ptr<qV_Resource> resource) {
    resource_ = std::dynamic_pointer_cast<qV_ComplexAnimRes>(resource);
    calcType_ = resource_ && resource_->calcType;
}

// --- functions and instances ---------------------------------------------------

void qV_AnimImpl_Complex::OnAnimFuncChanged(const std::string& oldName, const std::string& newName) {
    if (oldName != newName || !hasFunction_) Instantiate(newName);
}

void qV_AnimImpl_Complex::Instantiate(const std::string& name) {
    instances_.clear();
    instanceMap_.clear();
    tagged_.clear();
    loopOffsets_.clear();
    hasFunction_ = false;
    function_ = SFunction{};
    const SFunction* found = resource_ ? resource_->FindFunction(name) : nullptr;
    if (!found) return;
    function_ = *found;
    hasFunction_ = true;
    for (const auto& [tag, value] : valueOverrides_)
        ApplyValueOverride(tag, value);
    for (const auto& [tag, text] : textOverrides_)
        ApplyTextOverride(tag, text);
    for (const auto& [id, entry] : function_.objects) {
        // Only top-level objects are played on their own.
        auto top = std::find_if(resource_->objects.begin(), resource_->objects.end(),
                                [id = id](const SAnimObject& o) { return o.objectId == id; });
        if (top == resource_->objects.end()) continue;
        instances_.push_back(MakeInstance(*top, *resource_));
    }
    std::stable_sort(instances_.begin(), instances_.end(),
                     [](const qV_ComplexInstance& a, const qV_ComplexInstance& b) {
                         return a.source->posZ < b.source->posZ;
                     });
    for (qV_ComplexInstance& instance : instances_) {
        RegisterInstance(instance);
        ApplyObjectOverrides(instance);
        if (active_) AcquireResources(instance);
    }
    for (auto& [id, entry] : function_.objects) {
        auto it = instanceMap_.find(id);
        if (it != instanceMap_.end()) it->second->particleFrameIndex = entry.psFrameIndex;
    }
    ResetLoopOffsets();
}

void qV_AnimImpl_Complex::RegisterInstance(qV_ComplexInstance& instance) {
    instanceMap_[instance.source->objectId] = &instance;
    if (!instance.source->animTag.empty()) {
        tagged_[instance.source->animTag] = &instance;
        auto link = linked_.find(instance.source->animTag);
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
    instance.texture.reset();
    if (hub && !instance.resName.empty()) instance.texture = hub->GetTexture(TexturePath(instance.resName));
    if (instance.text) instance.text->LoadGraphics();
    if (instance.particles) instance.particles->Activate();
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
    return name.rfind("assets", 0) == 0 ? name : qV_AnimResourceFolder(owner->GetResName()) + name;
}

// --- playback ------------------------------------------------------------------

void qV_AnimImpl_Complex::Play(const std::string& function, const qV_ScriptHandle& trigger) {
    const std::string old = animFunc;
    qV_AnimImpl::Play(function, trigger);
    OnAnimFuncChanged(old, function);
    if (!hasFunction_) return;
    time_ = 0;
    ResetLoopOffsets();
    for (qV_ComplexInstance& instance : instances_) {
        StopParticles(instance, true, false, false, false);
        StartParticles(instance);
    }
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
    if (!hasFunction_ || !playing || animFunc.empty()) return;
    time_ += dt;
    if (time_ >= function_.duration) {
        if (function_.loop) {
            time_ -= function_.duration;
            ResetLoopOffsets();
            for (auto& [id, entry] : function_.objects) {
                auto it = instanceMap_.find(id);
                if (it == instanceMap_.end() || it->second->source->particleProcessLoop) continue;
                StopParticles(*it->second, false, it->second->source->subFunc, false, false);
                StartParticles(*it->second);
            }
        } else {
            playing = false;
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
    const qV_DrawParams root;
    for (qV_ComplexInstance& instance : instances_)
        UpdateInstance(instance, root, false, root, dt);
}

void qV_AnimImpl_Complex::EvaluateTrack(SAnimLine& track, qV_ComplexInstance& o, bool& finished) {
    const size_t count = track.KeyCount();
    if (count == 0) return;
    float& loopOffset = loopOffsets_[&track];
    const float v = time_ - loopOffset;
    auto keyTime = [&](size_t k) {
        return track.channel == Channel_Text ? track.textKeys[k].t : track.keys[k].t;
    };
    size_t i = count;
    for (size_t k = 0; k < count && v >= keyTime(k); ++k)
        i = k;
    if (i == count) return;
    const size_t last = count - 1;
    if (v > keyTime(last)) {
        if (track.loop)
            loopOffset += keyTime(last) - keyTime(static_cast<size_t>(track.loopFrame));
        else
            finished = true;
    }
    const size_t next = i == last ? i : i + 1;
    const float span = keyTime(next) - keyTime(i);
    const float f = span > 0 ? (v - keyTime(i)) / span : 0;
    switch (track.channel) {
    case Channel_Text:
        if (o.text) o.text->SetTextAndParams(track.textKeys[i].text, {});
        break;
    case Channel_Grid: {
        const SFrame& a = track.keys[i];
        const SFrame& b = track.keys[next];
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
    if (static_cast<int32_t>(i) >= o.particleFrameIndex) o.particlesActive = true;
}

void qV_AnimImpl_Complex::UpdateInstance(qV_ComplexInstance& o, const qV_DrawParams& p, bool hasParent,
                                         const qV_DrawParams& parentBase, float dt) {
    if (!o.animated) return;
    const SAnimObject& s = *o.source;
    if (calcType_) {
        o.offsetX -= o.current.drawoff_x;
        o.offsetY -= o.current.drawoff_y;
    }
    float tx = o.offsetX + s.posX, ty = o.offsetY + s.posY;
    if (calcType_ && hasParent) {
        tx += parentBase.drawoff_x;
        ty += parentBase.drawoff_y;
    }
    o.current.matrix = qV_Matrix::Scale(o.scaleX, o.scaleY) * qV_Matrix::RotationZ(o.angle) *
                       qV_Matrix::Translation(tx, ty) * p.matrix;
    o.current.alpha *= p.alpha;
    o.current.color_r *= p.color_r;
    o.current.color_g *= p.color_g;
    o.current.color_b *= p.color_b;
    o.current.blur += p.blur;
    o.current.grayscale = (o.current.grayscale || p.grayscale) ? 1 : 0;
    if (o.particles && o.particlesActive) {
        // A world-space system that follows the object's scale gets it for
        // the particles born during this update.
        const bool followScale = s.particleFree && HasDepend(s, Channel_ScaleX, Channel_ScaleY);
        if (followScale) {
            const qV_Matrix& m = o.current.matrix;
            o.particles->particleScaleX = std::hypot(m.m[0][0], m.m[0][1]);
            o.particles->particleScaleY = std::hypot(m.m[1][0], m.m[1][1]);
        }
        o.particles->Update(dt);
        if (followScale) o.particles->particleScaleX = o.particles->particleScaleY = 1;
    }
    for (qV_ComplexInstance& child : o.children)
        UpdateInstance(child, o.current, true, o.current, dt);
}

// --- drawing -------------------------------------------------------------------

void qV_AnimImpl_Complex::OnLocationOffset(float dx, float dy) {
    pendingOffset_ = true;
    pendingDx_ += dx;
    pendingDy_ += dy;
}

void qV_AnimImpl_Complex::Render(qV_Render& render, const qV_DrawParams& params) {
    if (pendingOffset_) {
        std::function<void(qV_ComplexInstance&)> move = [&](qV_ComplexInstance& o) {
            if (o.particles) o.particles->OnLocationOffset(pendingDx_, pendingDy_);
            for (qV_ComplexInstance& child : o.children)
                move(child);
        };
        for (qV_ComplexInstance& instance : instances_)
            move(instance);
        pendingOffset_ = false;
        pendingDx_ = pendingDy_ = 0;
    }
    for (const qV_ComplexInstance& instance : instances_)
        DrawInstance(render, instance, params);
}

void qV_AnimImpl_Complex::DrawInstance(qV_Render& render, const qV_ComplexInstance& o,
                                       const qV_DrawParams& p) {
    if (!o.animated) return;
    const SAnimObject& s = *o.source;
    qV_DrawParams state = o.current;
    state.matrix = o.current.matrix * p.matrix;
    if (o.resNumber >= 0) state.frame = o.resNumber;
    bool clipped = false;
    if (s.cropSet) {
        const SCropRect& c = o.cropAnimated ? o.crop : s.crop;
        const qV_Matrix& m = state.matrix;
        float x = 0, y = 0;
        m.TransformPoint(c.x, c.y, x, y);
        const float sx = std::hypot(m.m[0][0], m.m[0][1]), sy = std::hypot(m.m[1][0], m.m[1][1]);
        clipped = render.PushClipRect(x, y, c.w * sx, c.h * sy);
    }
    const float a = o.current.alpha * p.alpha;
    if (a > 0) {
        state.alpha = a;
        state.color_r *= p.color_r;
        state.color_g *= p.color_g;
        state.color_b *= p.color_b;
        state.blendmode = p.blendmode != 0 ? p.blendmode : o.current.blendmode;
        state.blur += p.blur;
        state.grayscale = (o.current.grayscale || p.grayscale) ? 1 : 0;
        if (o.linked)
            o.linked->Draw(render, state);
        else
            DrawPicture(render, o, state);
        if (o.text && !o.linked) {
            // Whole units, so glyphs stay sharp.
            qV_DrawParams at = state;
            at.matrix = qV_Matrix::Translation(std::round(s.text.x), std::round(s.text.y)) * state.matrix;
            o.text->DrawSelf(render, at);
        }
    }
    for (const qV_ComplexInstance& child : o.children)
        DrawInstance(render, child, p);
    if (o.particles && o.particlesActive) DrawParticles(render, o, state, p);
    if (clipped) render.PopClipRect();
}

void qV_AnimImpl_Complex::DrawParticles(qV_Render& render, const qV_ComplexInstance& o,
                                        const qV_DrawParams& state, const qV_DrawParams& p) {
    const SAnimObject& s = *o.source;
    if (!s.particleFree) {
        o.particles->Render(render, state);
        return;
    }
    if (s.dependParams.empty()) {
        o.particles->Render(render, p);
        return;
    }
    // A world-space system keeps only what its dependent parameters name of
    // the object's transform and colour.
    auto named = [&](int32_t channel) { return HasDepend(s, channel, channel); };
    const qV_Matrix& m = state.matrix;
    const float sx = named(Channel_ScaleX) ? std::hypot(m.m[0][0], m.m[0][1]) : 1;
    const float sy = named(Channel_ScaleY) ? std::hypot(m.m[1][0], m.m[1][1]) : 1;
    const float angle = named(Channel_Angle) ? std::atan2(m.m[0][1], m.m[0][0]) : 0;
    float tx = named(Channel_PosX) ? m.m[3][0] : 0, ty = named(Channel_PosY) ? m.m[3][1] : 0;
    if (named(Channel_OffsetX)) tx -= o.current.drawoff_x / 2;
    if (named(Channel_OffsetY)) ty -= o.current.drawoff_y / 2;
    qV_DrawParams q = p;
    q.matrix = qV_Matrix::Scale(sx, sy) * qV_Matrix::RotationZ(angle) * qV_Matrix::Translation(tx, ty);
    if (named(Channel_Alpha)) q.alpha = state.alpha;
    if (named(Channel_ColorR)) q.color_r = state.color_r;
    if (named(Channel_ColorG)) q.color_g = state.color_g;
    if (named(Channel_ColorB)) q.color_b = state.color_b;
    if (named(Channel_BlendMode)) q.blendmode = state.blendmode;
    o.particles->Render(render, q);
}

void qV_AnimImpl_Complex::DrawPicture(qV_Render& render, const qV_ComplexInstance& o,
                                      const qV_DrawParams& state) {
    if (!o.texture || !o.texture->GetDeviceTexture(state.frame)) return;
    const qV_Rect frame = o.texture->GetFrameRect(state.frame);
    const qV_Rect uv = o.texture->GetUVRect(state.frame);
    if (!BuildGrid(o, state, frame, uv)) {
        const float left = frame.x + o.current.drawoff_x, top = frame.y + o.current.drawoff_y;
        const float right = left + frame.w, bottom = top + frame.h;
        scratch_.Clear();
        AddVertex(state, left, top, uv.x, uv.y);
        AddVertex(state, right, top, uv.x + uv.w, uv.y);
        AddVertex(state, left, bottom, uv.x, uv.y + uv.h);
        AddVertex(state, right, bottom, uv.x + uv.w, uv.y + uv.h);
        AddVertex(state, left, bottom, uv.x, uv.y + uv.h);
        AddVertex(state, right, top, uv.x + uv.w, uv.y);
    }
    render.DrawVertices(o.texture, scratch_, state);
}

bool qV_AnimImpl_Complex::BuildGrid(const qV_ComplexInstance& o, const qV_DrawParams& state,
                                    const qV_Rect& frame, const qV_Rect& uv) {
    const std::vector<uint16_t>& indices = o.source->gridIndices;
    if (indices.empty() || !o.gridAnimated) return false;
    scratch_.Clear();
    // Whole triangles only: one naming a vertex the key lacks is left out.
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        if (indices[t] >= o.grid.size() || indices[t + 1] >= o.grid.size() || indices[t + 2] >= o.grid.size())
            continue;
        for (size_t k = t; k < t + 3; ++k) {
            const SVertex& v = o.grid[indices[k]];
            AddVertex(state, v.x + o.current.drawoff_x - frame.w / 2, v.y + o.current.drawoff_y - frame.h / 2,
                      v.tu * uv.w + uv.x, v.tv * uv.h + uv.y);
        }
    }
    return true;
}

void qV_AnimImpl_Complex::AddVertex(const qV_DrawParams& state, float px, float py, float u, float v) {
    qV_Vertex vertex;
    state.matrix.TransformPoint(px, py, vertex.x, vertex.y);
    vertex.u = u;
    vertex.v = v;
    vertex.r = state.color_r, vertex.g = state.color_g, vertex.b = state.color_b, vertex.a = state.alpha;
    scratch_.Add(vertex);
}

// --- properties ----------------------------------------------------------------

void qV_AnimImpl_Complex::SetProperties(const qV_DataTable& table) {
    qV_AnimImpl::SetProperties(table);
    int32_t frame = 0;
    const bool hasFrame = table.ReadInt("frame", frame);
    if (hasFrame) time_ = static_cast<float>(frame) / 60.0f;
    for (const auto& entry : table)
        SetOverride(entry.first, table);
    if (!playing)
        Evaluate(0);
    else if (hasFrame)
        ResetLoopOffsets();
}

void qV_AnimImpl_Complex::GetProperties(qV_DataTable& table) {
    qV_AnimImpl::GetProperties(table);
    table.SetInt("frame", WholeNumber(time_ * 60.0f));
}

// --- tag overrides -------------------------------------------------------------

void qV_AnimImpl_Complex::SetOverride(const std::string& key, const qV_DataTable& table) {
    if (!resource_ || key == "frame" || key == "playing" || key == "animfunc" || key == "endtrig") return;
    const qV_ComplexAnimRes& res = *resource_;
    if (res.resourceTags.count(key)) {
        std::string value;
        if (!table.ReadString(key, value)) return;
        if (value.rfind("||", 0) == 0) {
            resourceNumberOverrides_[key] = std::atoi(value.c_str() + 2);
            resourceOverrides_.erase(key);
        } else {
            resourceOverrides_[key] = value;
            resourceNumberOverrides_.erase(key);
        }
    } else if (res.textTags.count(key)) {
        std::string value;
        if (!table.ReadString(key, value)) return;
        textOverrides_[key] = value;
        ApplyTextOverride(key, value);
        return;
    } else if (res.blurTags.count(key)) {
        float value = 0;
        if (!table.ReadFloat(key, value)) return;
        blurOverrides_[key] = value;
    } else if (res.grayscaleTags.count(key)) {
        bool value = false;
        if (!table.ReadBool(key, value)) return;
        grayscaleOverrides_[key] = value;
    } else {
        const bool known = res.valueTags.count(key) != 0;
        // A grid vertex by name ("grid_<tag>_<index>_<x|y|u|v>") under a tag
        // of the file.
        const bool gridVertex = !known && key.rfind("grid_", 0) == 0 &&
                                std::any_of(res.valueTags.begin(), res.valueTags.end(),
                                            [&](const auto& tag) { return key.rfind(tag.first, 0) == 0; });
        if (!known && !gridVertex) return;
        float value = 0;
        if (!table.ReadFloat(key, value)) return;
        valueOverrides_[key] = value;
        ApplyValueOverride(key, value);
        return;
    }
    for (qV_ComplexInstance& instance : instances_)
        ApplyObjectOverrides(instance);
}

void qV_AnimImpl_Complex::ApplyValueOverride(const std::string& name, float value) {
    for (auto& [id, entry] : function_.objects)
        for (SAnimLine& track : entry.tracks)
            for (SFrame& key : track.keys) {
                if (key.tag == name) {
                    const float delta = value - key.v;
                    key.v = value;
                    if (key.mode >= 4) {
                        key.fm_v += delta;
                        key.bm_v += delta;
                    }
                }
                if (key.grid.vertices.empty() || key.tag.empty() || name.rfind(key.tag, 0) != 0) continue;
                int index = -1;
                char letter = 0;
                if (std::sscanf(name.c_str(), "grid_%*[^_]_%d_%c", &index, &letter) != 2 || index < 0 ||
                    static_cast<size_t>(index) >= key.grid.vertices.size())
                    continue;
                SVertex& v = key.grid.vertices[static_cast<size_t>(index)];
                switch (letter) {
                case 'x':
                    v.x = value;
                    break;
                case 'y':
                    v.y = value;
                    break;
                case 'u':
                    v.tu = value;
                    break;
                case 'v':
                    v.tv = value;
                    break;
                default:
                    break;
                }
            }
}

void qV_AnimImpl_Complex::ApplyTextOverride(const std::string& tag, const std::string& text) {
    for (auto& [id, entry] : function_.objects)
        for (SAnimLine& track : entry.tracks)
            for (STextFrame& key : track.textKeys)
                if (key.tag == tag) key.text = text;
}

void qV_AnimImpl_Complex::ApplyObjectOverrides(qV_ComplexInstance& o) {
    const SAnimObject& s = *o.source;
    if (!s.resTag.empty()) {
        auto name = resourceOverrides_.find(s.resTag);
        const std::string wanted = name != resourceOverrides_.end() ? name->second : s.resName;
        auto number = resourceNumberOverrides_.find(s.resTag);
        o.resNumber = number != resourceNumberOverrides_.end() ? number->second : -1;
        if (wanted != o.resName) {
            o.resName = wanted;
            if (active_) AcquireResources(o);
        }
    }
    if (!s.blurTag.empty()) {
        auto blur = blurOverrides_.find(s.blurTag);
        o.base.blur = blur != blurOverrides_.end() ? blur->second : s.blur;
    }
    if (!s.grayscaleTag.empty()) {
        auto gray = grayscaleOverrides_.find(s.grayscaleTag);
        o.base.grayscale = (gray != grayscaleOverrides_.end() ? gray->second : s.grayscale) ? 1 : 0;
    }
    for (qV_ComplexInstance& child : o.children)
        ApplyObjectOverrides(child);
}

void qV_AnimImpl_Complex::GetFullProperties(qV_DataTable& table) {
    if (!resource_) return;
    const qV_ComplexAnimRes& res = *resource_;
    for (const auto& [tag, value] : res.valueTags) {
        auto o = valueOverrides_.find(tag);
        table.SetFloat(tag, o != valueOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.textTags) {
        auto o = textOverrides_.find(tag);
        table.SetString(tag, o != textOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.resourceTags) {
        auto o = resourceOverrides_.find(tag);
        std::string shown = o != resourceOverrides_.end() ? o->second : value;
        auto n = resourceNumberOverrides_.find(tag);
        if (n != resourceNumberOverrides_.end()) shown = "||" + std::to_string(n->second);
        table.SetString(tag, shown);
    }
    for (const auto& [tag, value] : res.blurTags) {
        auto o = blurOverrides_.find(tag);
        table.SetFloat(tag, o != blurOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.grayscaleTags) {
        auto o = grayscaleOverrides_.find(tag);
        table.SetBool(tag, o != grayscaleOverrides_.end() ? o->second : value);
    }
    qV_DataArray* names = table.AddArray("anim_funcs");
    for (const auto& [name, function] : res.functions)
        names->PushString(name);
}

// --- linked scene objects ------------------------------------------------------

bool qV_AnimImpl_Complex::GetObjectTransform(const std::string& tag, qV_Matrix& out) const {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return false;
    out = it->second->current.matrix * owner->LastDrawParams().matrix;
    return true;
}

const qV_ComplexInstance* qV_AnimImpl_Complex::LinkedInstance(const qV_Object* child) const {
    if (!child || child->anim_tag.empty()) return nullptr;
    auto it = tagged_.find(child->anim_tag);
    return it != tagged_.end() && it->second->linked == child ? it->second : nullptr;
}

bool qV_AnimImpl_Complex::GetChildTransform(const qV_Object* child, qV_Matrix& out) const {
    const qV_ComplexInstance* instance = LinkedInstance(child);
    if (!instance) return false;
    qV_DrawParams own;
    const_cast<qV_Object*>(child)->GetDrawParams(own, qV_DrawParams{}, 0);
    out = own.matrix * instance->current.matrix;
    return true;
}

bool qV_AnimImpl_Complex::GetChildScale(const qV_Object* child, float& sx, float& sy) const {
    const qV_ComplexInstance* instance = LinkedInstance(child);
    if (!instance) return false;
    sx = child->scale_x * instance->scaleX;
    sy = child->scale_y * instance->scaleY;
    return true;
}

qV_Object* qV_AnimImpl_Complex::HitTest(const qV_InputEvent& event, qV_Object* hit,
                                        const qV_DrawParams& params) {
    // Topmost first: the reverse of the drawing order.
    for (auto it = instances_.rbegin(); it != instances_.rend(); ++it)
        hit = HitTestInstance(*it, event, hit, params);
    return hit;
}

qV_Object* qV_AnimImpl_Complex::HitTestInstance(const qV_ComplexInstance& o, const qV_InputEvent& event,
                                                qV_Object* hit, const qV_DrawParams& params) {
    if (!o.animated) return hit;
    for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
        hit = HitTestInstance(*it, event, hit, params);
    if (!o.linked) return hit;
    qV_DrawParams state = o.current;
    state.matrix = o.current.matrix * params.matrix;
    return o.linked->DispatchInput(event, hit, state);
}

void qV_AnimImpl_Complex::LinkChild(const std::string& name, qV_Object* object) {
    linked_[name] = object;
    auto it = tagged_.find(name);
    if (it != tagged_.end()) it->second->linked = object;
}

void qV_AnimImpl_Complex::UnlinkChild(const std::string& name) {
    linked_.erase(name);
    auto it = tagged_.find(name);
    if (it != tagged_.end()) it->second->linked = nullptr;
}

void qV_AnimImpl_Complex::OnChildRemoved(const qV_Object* child) {
    for (auto it = linked_.begin(); it != linked_.end();) {
        if (it->second != child) {
            ++it;
            continue;
        }
        auto tagged = tagged_.find(it->first);
        if (tagged != tagged_.end()) tagged->second->linked = nullptr;
        it = linked_.erase(it);
    }
}
