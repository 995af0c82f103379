/*
 * Draws the instance tree built by the complex animation, and routes hit tests and transform
 * queries to scene objects linked to tagged instances. Render first hands any owner moves gathered
 * by OnLocationOffset to every nested particle system, then draws the top-level instances in their
 * sorted order. Within an instance, the parent is drawn before its children, and its particles
 * come after the children, inside the parent's crop clip. A picture is drawn either as a textured
 * quad or, after a grid track ran, as the deformed triangle mesh in scratch_. linked_ keeps
 * objects by tag across rebuilds while tagged_ points at the current instances, and LinkChild,
 * UnlinkChild and OnChildRemoved update both.
 */
#include "engine/anim/qV_AnimImpl_Complex.h"
#include "engine/anim/qV_AnimImpl_ComplexHelpers.h"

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

using qv_complex::FollowedOrigin;
using qv_complex::FollowsObject;
using qv_complex::HasDepend;

// --- drawing -------------------------------------------------------------------

void qV_AnimImpl_Complex::OnLocationOffset(float dx, float dy) {
    // Moves add up until the next Render delivers them.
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
        // The moves are delivered once and then cleared, so the particle systems never receive the
        // same move twice.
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
    // current.matrix is in the animation's space; p.matrix carries it into the owner's space.
    state.matrix = o.current.matrix * p.matrix;
    // A script's frame override replaces the evaluated frame.
    if (o.resNumber >= 0) state.frame = o.resNumber;
    bool clipped = false;
    // The clip box is the crop origin transformed, with its size scaled by the matrix row lengths.
    // It stays axis-aligned, so rotation does not turn it.
    if (s.cropSet) {
        const SCropRect& c = o.cropAnimated ? o.crop : s.crop;
        const qV_Matrix& m = state.matrix;
        float x = 0, y = 0;
        m.TransformPoint(c.x, c.y, x, y);
        const float sx = std::hypot(m.m[0][0], m.m[0][1]), sy = std::hypot(m.m[1][0], m.m[1][1]);
        // The clip is popped only if PushClipRect accepted it, and only after the children and
        // particles, so they are clipped too.
        clipped = render.PushClipRect(x, y, c.w * sx, c.h * sy);
    }
    qV_ComposeInherited(state, p);
    if (state.alpha > 0) {
        // A nonzero blend mode from the owner overrides the object's own.
        state.blendmode = p.blendmode != 0 ? p.blendmode : o.current.blendmode;
        // A linked object is drawn in place of both the picture and the text.
        if (o.linked)
            o.linked->Draw(render, state);
        else
            DrawPicture(render, o, state);
        if (o.text && !o.linked) {
            // Whole units, so glyphs stay sharp.
            qV_DrawParams at = state;
            // The text offset is rounded before the matrix is applied; for example, 3.6 becomes 4.
            at.matrix = qV_Matrix::Translation(std::round(s.text.x), std::round(s.text.y)) * state.matrix;
            o.text->DrawSelf(render, at);
        }
    }
    // Children get p rather than state because their current.matrix already includes this object's
    // matrix from UpdateInstance.
    for (const qV_ComplexInstance& child : o.children)
        DrawInstance(render, child, p);
    if (o.particles && o.particlesActive) DrawParticles(render, o, p);
    if (clipped) render.PopClipRect();
}

void qV_AnimImpl_Complex::DrawParticles(qV_Render& render, const qV_ComplexInstance& o,
                                        const qV_DrawParams& p) {
    // The system gets its object's block in the animation's space and the
    // owner's block after it.
    const SAnimObject& s = *o.source;
    // A system that is not particle-free is drawn in its object's space, then the owner's.
    if (!s.particleFree) {
        o.particles->Render(render, o.current, p);
        return;
    }
    // A particle-free system with no dependent parameters ignores the object entirely and gets
    // only the owner's parameters.
    if (s.dependParams.empty()) {
        o.particles->Render(render, p);
        return;
    }
    // A particle-free system keeps only what its dependent parameters name
    // of the object's transform and colour.
    auto named = [&](int32_t channel) { return HasDepend(s, channel, channel); };
    const qV_Matrix& m = o.current.matrix;
    const float sx = named(Channel_ScaleX) ? std::hypot(m.m[0][0], m.m[0][1]) : 1;
    const float sy = named(Channel_ScaleY) ? std::hypot(m.m[1][0], m.m[1][1]) : 1;
    // The angle is read from the first matrix row, matching the rotation composed in
    // UpdateInstance.
    const float angle = named(Channel_Angle) ? std::atan2(m.m[0][1], m.m[0][0]) : 0;
    float tx = named(Channel_PosX) ? m.m[3][0] : 0, ty = named(Channel_PosY) ? m.m[3][1] : 0;
    // Half of the draw offset is taken off, and only for the offset channels the system names.
    if (named(Channel_OffsetX)) tx -= o.current.drawoff_x / 2;
    if (named(Channel_OffsetY)) ty -= o.current.drawoff_y / 2;
    qV_DrawParams q;
    q.matrix = qV_Matrix::Scale(sx, sy) * qV_Matrix::RotationZ(angle);
    // Particles that start where the object is turn and scale about that
    // point, not about the animation's origin.
    float fx = 0, fy = 0;
    if (FollowsObject(s, *o.particles)) FollowedOrigin(s, m, fx, fy);
    // The rotation and scale are wrapped in a shift to the followed origin and back, so they pivot
    // there.
    if (fx != 0 || fy != 0)
        q.matrix = qV_Matrix::Translation(-fx, -fy) * q.matrix * qV_Matrix::Translation(fx, fy);
    q.matrix = q.matrix * qV_Matrix::Translation(tx, ty);
    if (named(Channel_Alpha)) q.alpha = o.current.alpha;
    if (named(Channel_ColorR)) q.color_r = o.current.color_r;
    if (named(Channel_ColorG)) q.color_g = o.current.color_g;
    if (named(Channel_ColorB)) q.color_b = o.current.color_b;
    if (named(Channel_BlendMode)) q.blendmode = o.current.blendmode;
    o.particles->Render(render, q, p);
}

void qV_AnimImpl_Complex::DrawPicture(qV_Render& render, const qV_ComplexInstance& o,
                                      const qV_DrawParams& state) {
    // Nothing is drawn without a texture or without a device texture for the current frame.
    if (!o.texture || !o.texture->GetDeviceTexture(state.frame)) return;
    const qV_Rect frame = o.texture->GetFrameRect(state.frame);
    const qV_Rect uv = o.texture->GetUVRect(state.frame);
    if (!BuildGrid(o, state, frame, uv)) {
        // The fallback quad is the frame rect shifted by the draw offset, split into two
        // triangles: top-left, top-right, bottom-left, then bottom-right, bottom-left, top-right.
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
    // Without grid indices, or when no grid track ran this evaluation, the caller draws the plain
    // quad instead.
    if (indices.empty() || !o.gridAnimated) return false;
    scratch_.Clear();
    // Whole triangles only: one naming a vertex the key lacks is left out.
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        if (indices[t] >= o.grid.size() || indices[t + 1] >= o.grid.size() || indices[t + 2] >= o.grid.size())
            continue;
        for (size_t k = t; k < t + 3; ++k) {
            const SVertex& v = o.grid[indices[k]];
            // Grid positions are centred on the frame, and tu/tv map into the frame's UV rect. For
            // example, tu 0.5 with uv.x 0.25 and uv.w 0.5 gives u 0.5.
            AddVertex(state, v.x + o.current.drawoff_x - frame.w / 2, v.y + o.current.drawoff_y - frame.h / 2,
                      v.tu * uv.w + uv.x, v.tv * uv.h + uv.y);
        }
    }
    return true;
}

void qV_AnimImpl_Complex::AddVertex(const qV_DrawParams& state, float px, float py, float u, float v) {
    qV_Vertex vertex;
    // Positions go through the state matrix here, so scratch_ holds final positions carrying the
    // state's colour and alpha.
    state.matrix.TransformPoint(px, py, vertex.x, vertex.y);
    vertex.u = u;
    vertex.v = v;
    vertex.r = state.color_r, vertex.g = state.color_g, vertex.b = state.color_b, vertex.a = state.alpha;
    scratch_.Add(vertex);
}

// --- linked scene objects ------------------------------------------------------

bool qV_AnimImpl_Complex::GetObjectTransform(const std::string& tag, qV_Matrix& out) const {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return false;
    // This uses the last evaluation and the owner's last draw, so it can lag behind changes made
    // since.
    out = it->second->current.matrix * owner->LastDrawParams().matrix;
    return true;
}

const qV_ComplexInstance* qV_AnimImpl_Complex::LinkedInstance(const qV_Object* child) const {
    if (!child || child->anim_tag.empty()) return nullptr;
    auto it = tagged_.find(child->anim_tag);
    // Both the tag and the instance's linked pointer must match, so an object whose tag names an
    // instance it is not linked to is rejected.
    return it != tagged_.end() && it->second->linked == child ? it->second : nullptr;
}

bool qV_AnimImpl_Complex::GetChildTransform(const qV_Object* child, qV_Matrix& out) const {
    const qV_ComplexInstance* instance = LinkedInstance(child);
    if (!instance) return false;
    qV_DrawParams own;
    // The child's own parameters are taken against identity and then placed by the instance; the
    // owner's transform is not included.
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
    // The linked object gets the instance's transform combined with the caller's parameters.
    return o.linked->DispatchInput(event, hit, state);
}

void qV_AnimImpl_Complex::LinkChild(const std::string& name, qV_Object* object) {
    // A link is kept even when no instance has the tag yet; RegisterInstance attaches it once one
    // appears.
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
    // Every entry pointing at the child is removed, since one object can be linked under several
    // tags.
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
