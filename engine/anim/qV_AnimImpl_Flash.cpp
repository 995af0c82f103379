/*
 * Loads and plays flash-style animations. A file lists pictures and, for each frame, the draw
 * state of every picture shown in that frame. qV_ParseFlashAnimXml fills SFlashAnimData and
 * carries each picture's attributes over from its previous state, so a frame lists only what
 * changes. Activate fetches the textures, Update steps one frame each time a frame duration runs
 * out and moves attached children, and Render combines the root, caller and state transforms and
 * tints for each picture. Attached children are held by raw pointer, so OnChildRemoved must clear
 * them before a child goes away.
 */
#include "engine/anim/qV_AnimImpl_Flash.h"

#include "engine/anim/qV_AnimFormats.h"
#include "engine/anim/qV_Animation.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_NumberText.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    return qV_Field(kFlashAnimFields, name);
}
} // namespace

#include <cmath>
#include <cstdlib>

qV_AnimImpl_Flash::~qV_AnimImpl_Flash() = default;

namespace {

void ReadFloat(const tinyxml2::XMLElement* e, const char* name, float& out) {
    // A missing attribute leaves out as it was; text that is not a number reads as 0 through atof.
    if (const char* text = e->Attribute(name)) out = static_cast<float>(std::atof(text));
}

void ReadInt(const tinyxml2::XMLElement* e, const char* name, int& out) {
    // A missing attribute leaves out as it was.
    if (const char* text = e->Attribute(name)) out = LeadingInt32(text);
}

std::string Text(const tinyxml2::XMLElement* e, const char* name) {
    const char* text = e->Attribute(name);
    // A missing attribute reads as the empty string.
    return text ? text : "";
}

// The attributes a state or the root may carry, over the fields they set;
// absent ones keep what p holds.
void ReadDrawAttributes(const tinyxml2::XMLElement* e, qV_DrawParams& p) {
    ReadInt(e, Field("frame"), p.frame);
    ReadFloat(e, Field("alp"), p.alpha);
    ReadFloat(e, Field("m00"), p.matrix.m[0][0]);
    ReadFloat(e, Field("m10"), p.matrix.m[1][0]);
    ReadFloat(e, Field("m01"), p.matrix.m[0][1]);
    ReadFloat(e, Field("m11"), p.matrix.m[1][1]);
    // pos_x and pos_y fill the translation row m[3]; the four m attributes form the 2x2 linear
    // part.
    ReadFloat(e, Field("pos_x"), p.matrix.m[3][0]);
    ReadFloat(e, Field("pos_y"), p.matrix.m[3][1]);
    ReadFloat(e, Field("color_r"), p.color_r);
    ReadFloat(e, Field("color_g"), p.color_g);
    ReadFloat(e, Field("color_b"), p.color_b);
    ReadInt(e, Field("blendmode"), p.blendmode);
}

// Only the twelve carried attributes pass from one state to the next.
qV_DrawParams CarriedOver(const qV_DrawParams& last) {
    // Every field outside the twelve takes the default of qV_DrawParams.
    qV_DrawParams p;
    p.frame = last.frame;
    p.blendmode = last.blendmode;
    p.alpha = last.alpha;
    p.color_r = last.color_r, p.color_g = last.color_g, p.color_b = last.color_b;
    // Rows 0 and 1 hold the linear part and row 3 the translation; only their first two columns
    // are kept.
    for (int r : {0, 1, 3})
        for (int c : {0, 1})
            p.matrix.m[r][c] = last.matrix.m[r][c];
    return p;
}

} // namespace

bool qV_ParseFlashAnimXml(const tinyxml2::XMLDocument& document, const std::string& folder,
                          SFlashAnimData& data) {
    const tinyxml2::XMLElement* root = document.FirstChildElement(Field("animation"));
    if (!root) return false;
    // Reset only once the root is found, so a file without one leaves data untouched.
    data = SFlashAnimData{};
    ReadInt(root, Field("loop"), data.loop);
    ReadInt(root, Field("loop_frame"), data.loopFrame);
    // A missing fps reads as "" and so as 0.
    const float fps = static_cast<float>(std::atof(Text(root, Field("fps")).c_str()));
    // A rate that is not a positive number has no usable duration: such a
    // file gets 0 and shows one frame per update.
    data.frameDuration = (std::isfinite(fps) && fps > 0) ? 1.0f / fps : 0.0f;
    // Catches a positive fps so small that its reciprocal overflows: 1e-39 gives infinity, which
    // becomes 0.
    if (!std::isfinite(data.frameDuration)) data.frameDuration = 0;
    ReadDrawAttributes(root, data.root);
    // The root adds only its transform, alpha and tint; frame and blend mode come from each state.
    data.root.frame = 0;
    data.root.blendmode = 0;

    if (const auto* objects = root->FirstChildElement(Field("objects")))
        for (auto* o = objects->FirstChildElement(Field("object")); o;
             o = o->NextSiblingElement(Field("object"))) {
            SFlashObject object;
            // The folder is put in front as is, with no separator added.
            object.path = folder + Text(o, Field("res"));
            object.type = Text(o, Field("type"));
            object.width = static_cast<float>(std::atof(Text(o, Field("w")).c_str()));
            object.height = static_cast<float>(std::atof(Text(o, Field("h")).c_str()));
            object.id = Text(o, Field("id"));
            data.objects.push_back(std::move(object));
        }

    // last holds each picture's most recent state, which is default draw params for a picture not
    // yet seen.
    std::vector<qV_DrawParams> last(data.objects.size());
    if (const auto* frames = root->FirstChildElement(Field("frames")))
        for (auto* f = frames->FirstChildElement(Field("frame")); f;
             f = f->NextSiblingElement(Field("frame"))) {
            std::vector<SFlashState> states;
            for (auto* o = f->FirstChildElement(Field("object")); o;
                 o = o->NextSiblingElement(Field("object"))) {
                const int index = LeadingInt32(Text(o, Field("id")));
                // A state of a picture that does not exist is left out.
                if (index < 0 || static_cast<size_t>(index) >= data.objects.size()) continue;
                SFlashState state;
                state.object = index;
                // Attributes a state leaves out keep the picture's values from its previous state.
                // If frame 0 gives picture 2 alp 0.5 and frame 1 gives it only pos_x, its alpha in
                // frame 1 is still 0.5. A picture not listed in a frame is not drawn in that
                // frame.
                state.params = CarriedOver(last[index]);
                ReadDrawAttributes(o, state.params);
                last[index] = state.params;
                states.push_back(state);
            }
            data.frames.push_back(std::move(states));
        }
    return true;
}

// A file without an animation root leaves data_ as it was.
void qV_AnimImpl_Flash::LoadXml(const tinyxml2::XMLDocument& document) {
    (void)qV_ParseFlashAnimXml(document, qV_PathRules::FolderOf(owner->GetResName()), data_);
}

void qV_AnimImpl_Flash::Activate() {
    qV_ResHub* hub = qV_Engine().resHub;
    if (!hub) return;
    for (SFlashObject& object : data_.objects) {
        // Pictures of any other type get no texture and are skipped when drawn.
        if (object.type == "texture")
            object.texture = hub->GetImageTexture(object.path);
        else if (object.type == "frametexture")
            object.texture = hub->GetFrameTexture(object.path);
    }
}

void qV_AnimImpl_Flash::Deactivate() {
    for (SFlashObject& object : data_.objects)
        object.texture.reset();
}

void qV_AnimImpl_Flash::SetProperties(const qV_DataTable& table) {
    qV_AnimImpl::SetProperties(table);
    int32_t frame = 0;
    // The frame is taken without a range check; Update, Render and MoveAttachedObjects deal with a
    // frame out of range.
    if (table.ReadInt("frame", frame)) currentFrame_ = frame;
}

void qV_AnimImpl_Flash::GetProperties(qV_DataTable& table) {
    qV_AnimImpl::GetProperties(table);
    table.SetInt("frame", currentFrame_);
}

void qV_AnimImpl_Flash::Play(const std::string& function, const qV_ScriptHandle& trigger) {
    qV_AnimImpl::Play(function, trigger);
    // Only the base class sees the function name. Playback always restarts at frame 0 with one
    // full frame duration to go.
    timeLeft_ = data_.frameDuration;
    currentFrame_ = 0;
}

void qV_AnimImpl_Flash::Update(float dt) {
    if (!playing) return;
    timeLeft_ -= dt;
    // At most one frame is advanced per call. Adding the duration instead of setting it keeps any
    // overshoot, so a long dt can leave timeLeft_ at or below 0 and the next call advances again.
    // A duration of 0 advances on every update.
    if (timeLeft_ > 0) return;
    const int32_t count = static_cast<int32_t>(data_.frames.size());
    bool ended = false;
    if (currentFrame_ >= 0 && currentFrame_ < count - 1) {
        ++currentFrame_;
        timeLeft_ += data_.frameDuration;
    } else if (data_.loop == 1 && data_.loopFrame >= 0 && data_.loopFrame < count) {
        currentFrame_ = data_.loopFrame;
        timeLeft_ += data_.frameDuration;
    } else {
        playing = false;
        ended = true;
    }
    // Children are placed even on the update that ends play, at the frame that stays shown.
    MoveAttachedObjects();
    // Last: the trigger may delete the owner and everything attached.
    if (ended) CallEndTrigger();
}

void qV_AnimImpl_Flash::MoveAttachedObjects() {
    if (currentFrame_ < 0 || currentFrame_ >= static_cast<int32_t>(data_.frames.size())) return;
    for (const SFlashState& state : data_.frames[currentFrame_]) {
        qV_Object* attached = data_.objects[state.object].attached;
        if (!attached) continue;
        // Only the translation of the combined transform is used, so attached children take no
        // rotation or scale.
        const qV_Matrix t = state.params.matrix * data_.root.matrix;
        attached->pos_x = t.m[3][0];
        attached->pos_y = t.m[3][1];
        attached->MarkLocalDirty();
    }
}

void qV_AnimImpl_Flash::Render(qV_Render& render, const qV_DrawParams& params) {
    if (currentFrame_ < 0 || currentFrame_ >= static_cast<int32_t>(data_.frames.size())) return;
    const qV_DrawParams& root = data_.root;
    for (const SFlashState& state : data_.frames[currentFrame_]) {
        const SFlashObject& object = data_.objects[state.object];
        if (!object.texture) continue;
        qV_DrawParams p; // untinted: multiplying by its 1s changes nothing
        // The tints of root, caller and state multiply together; frame and blend mode come from
        // the state alone.
        qV_ComposeTint(p, root);
        qV_ComposeTint(p, params);
        qV_ComposeTint(p, state.params);
        p.frame = state.params.frame;
        p.blendmode = state.params.blendmode;
        // Applies the state first, then the file's root, then the caller's transform.
        p.matrix = state.params.matrix * root.matrix * params.matrix;
        // Shifts the drawing by half the size the file gives for the picture.
        p.drawoff_x = object.width / 2;
        p.drawoff_y = object.height / 2;
        render.DrawTexture(object.texture, p);
    }
}

void qV_AnimImpl_Flash::AttachChildToObj(const std::string& childName, const std::string& target) {
    qV_Object* child = owner->FindChild(childName, false);
    if (!child) return;
    // Every picture with that id gets the same child, and a later call for a picture replaces its
    // earlier child.
    for (SFlashObject& object : data_.objects)
        if (object.id == target) object.attached = child;
}

void qV_AnimImpl_Flash::OnChildRemoved(const qV_Object* child) {
    // attached is not owned, so a child being removed must be forgotten here before later updates
    // use the pointer.
    for (SFlashObject& object : data_.objects)
        if (object.attached == child) object.attached = nullptr;
}
