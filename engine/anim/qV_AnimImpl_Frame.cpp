/*
 * Plays frame-texture animations. A file names one frame texture and a set of functions, each a
 * list of frame indices shown at a fixed time per frame. The parsed data is registered in the
 * resource hub as a shared resource, and SetResource copies its functions into the instance. Play
 * picks a function by name, Update steps through its frames and then ends or loops, and SetFrame
 * keeps the owner's frame and input rect in step. Render can fade into the next frame when the
 * function has alpha set.
 */
#include "engine/anim/qV_AnimImpl_Frame.h"

#include "engine/anim/qV_AnimFormats.h"
#include "engine/anim/qV_Animation.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_NumberText.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/math/qV_Clamp.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    return qV_Field(kFrameAnimFields, name);
}
} // namespace

#include <algorithm>
#include <cstdlib>

qV_AnimImpl_Frame::~qV_AnimImpl_Frame() = default;

namespace {

int AttributeInt(const tinyxml2::XMLElement* e, const char* name) {
    const char* text = e->Attribute(name);
    // A missing attribute reads as 0.
    return text ? LeadingInt32(text) : 0;
}

} // namespace

bool qV_ParseFrameAnimXml(const tinyxml2::XMLDocument& document, qV_AnimImpl_Frame::qV_FrameAnimRes& res) {
    const tinyxml2::XMLElement* root = document.FirstChildElement(Field("animation"));
    if (!root) return false;
    const char* texture = root->Attribute(Field("frame_texture"));
    res.frameTexture = texture ? texture : "";
    res.functions.clear();
    for (auto* f = root->FirstChildElement(Field("function")); f;
         f = f->NextSiblingElement(Field("function"))) {
        qV_AnimImpl_Frame::Function function;
        const char* name = f->Attribute(Field("name"));
        function.name = name ? name : "";
        // Frame times are in milliseconds, so 100 gives 0.1 s. Loop and alpha are on only for the
        // exact value 1.
        function.frameTime = static_cast<float>(AttributeInt(f, Field("frametime"))) / 1000.0f;
        function.loop = AttributeInt(f, Field("loop")) == 1;
        function.alpha = AttributeInt(f, Field("alpha")) == 1;
        for (auto* fr = f->FirstChildElement(Field("frame")); fr; fr = fr->NextSiblingElement(Field("frame")))
            function.frames.push_back(AttributeInt(fr, Field("idx")));
        res.functions.push_back(std::move(function));
    }
    return true;
}

void qV_AnimImpl_Frame::LoadXml(const tinyxml2::XMLDocument& document) {
    auto res = std::make_shared<qV_FrameAnimRes>();
    // A file without an animation root loads nothing.
    if (!qV_ParseFrameAnimXml(document, *res)) return;
    const std::string key = qV_Animation::CacheKey(owner->GetResName());
    res->name = key;
    // Registered under the cache key of the owner's resource name, then used by this instance
    // through SetResource.
    if (qV_ResHub* hub = qV_Engine().resHub) hub->Add(key, res);
    SetResource(res);
}

void qV_AnimImpl_Frame::SetResource(std::shared_ptr<qV_Resource> resource) {
    // A resource of another kind leaves resource_ null and keeps the earlier path and functions.
    resource_ = std::dynamic_pointer_cast<qV_FrameAnimRes>(resource);
    if (!resource_) return;
    // The texture path is relative to the owner's resource folder. The functions are copied, so
    // each instance holds its own list.
    texturePath_ = qV_PathRules::FolderOf(owner->GetResName()) + resource_->frameTexture;
    functions_ = resource_->functions;
}

void qV_AnimImpl_Frame::Activate() {
    qV_ResHub* hub = qV_Engine().resHub;
    texture_ = hub ? hub->GetFrameTexture(texturePath_) : nullptr;
    // An input rect the owner set itself is kept; otherwise the rect follows the current frame.
    if (texture_ && !owner->inputRectSet) owner->inputRect = texture_->GetFrameRect(owner->localParams.frame);
}

void qV_AnimImpl_Frame::Deactivate() {
    texture_.reset();
}

void qV_AnimImpl_Frame::SetProperties(const qV_DataTable& table) {
    int32_t frame = 0;
    // The frame goes through SetFrame, so the owner's frame and input rect are updated before the
    // base class reads the table.
    if (table.ReadInt("frame", frame)) SetFrame(frame);
    qV_AnimImpl::SetProperties(table);
}

void qV_AnimImpl_Frame::GetProperties(qV_DataTable& table) {
    qV_AnimImpl::GetProperties(table);
    table.SetInt("frame", currentFrame_);
}

void qV_AnimImpl_Frame::SetFrame(int index) {
    owner->localParams.frame = index;
    currentFrame_ = index;
    if (texture_ && !owner->inputRectSet) owner->inputRect = texture_->GetFrameRect(index);
}

void qV_AnimImpl_Frame::Play(const std::string& function, const qV_ScriptHandle& trigger) {
    qV_AnimImpl::Play(function, trigger);
    for (size_t i = 0; i < functions_.size(); ++i) {
        // The first function with a matching name is played; an unknown name changes nothing here.
        if (functions_[i].name != function) continue;
        // A function without frames has nothing to show: it does not start.
        if (functions_[i].frames.empty()) return;
        function_ = static_cast<int>(i);
        timeLeft_ = functions_[i].frameTime;
        position_ = 0;
        SetFrame(functions_[i].frames[0]);
        return;
    }
}

void qV_AnimImpl_Frame::Stop() {
    playing = false;
    // Only this class's state is reset: the owner's frame is left as it was and no end trigger
    // runs.
    currentFrame_ = 0;
    function_ = -1;
}

void qV_AnimImpl_Frame::Update(float dt) {
    if (!playing || function_ < 0 || function_ >= static_cast<int>(functions_.size())) return;
    const Function& f = functions_[function_];
    if (f.frames.empty()) return;
    timeLeft_ -= dt;
    if (timeLeft_ > 0) return;
    // One step per call, and the overshoot is kept. With frames {4, 5, 6} and frameTime 0.1, a dt
    // of 0.25 after Play moves only to frame 5 and leaves timeLeft_ at -0.05, so the next call
    // steps again.
    if (position_ + 1 < f.frames.size()) {
        ++position_;
        timeLeft_ += f.frameTime;
        SetFrame(f.frames[position_]);
    } else if (!f.loop) {
        // The last frame stays shown, and the trigger runs after playing is cleared.
        playing = false;
        CallEndTrigger();
    } else {
        position_ = 0;
        timeLeft_ += f.frameTime;
        SetFrame(f.frames[0]);
    }
}

void qV_AnimImpl_Frame::Render(qV_Render& render, const qV_DrawParams& params) {
    if (!texture_) return;
    qV_DrawParams p = params;
    // The current frame is drawn, not the caller's frame.
    p.frame = currentFrame_;
    render.DrawTexture(texture_, p);
    if (!playing || function_ < 0 || function_ >= static_cast<int>(functions_.size())) return;
    const Function& f = functions_[function_];
    if (!f.alpha || f.frames.empty()) return;
    size_t next = position_ + 1;
    if (next >= f.frames.size()) {
        // The last frame of a function that does not loop has nothing to fade into.
        if (!f.loop) return;
        next = 0;
    }
    p.frame = f.frames[next];
    // The next frame fades in as this frame's time runs out. frameTime 0.1 and timeLeft_ 0.025
    // give a fade of 0.75, so it is drawn at 75% of the caller's alpha. A frame time of 0 draws it
    // fully.
    const float fade = f.frameTime > 0 ? 1.0f - std::max(timeLeft_, 0.0f) / f.frameTime : 1.0f;
    p.alpha = params.alpha * qV_Clamp01(fade);
    render.DrawTexture(texture_, p);
}

qV_Rect qV_AnimImpl_Frame::GetBounds() const {
    // Without a texture the bounds are a default rect.
    return texture_ ? texture_->GetFrameRect(currentFrame_) : qV_Rect{};
}
