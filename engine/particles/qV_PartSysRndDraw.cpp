// The emitter engine's textures and drawing: one batch of quads per emitter.
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"

#include <cmath>

namespace {

// Texture names are relative to the resource's folder unless they start
// with "assets/".
std::shared_ptr<qV_Texture> FetchTexture(qV_ResHub& hub, std::string name, const std::string& folder) {
    if (name.empty()) return nullptr;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.rfind("assets/", 0) != 0) name = folder + name;
    return hub.GetTexture(name);
}

// An atlas has the frames it lists; a plain picture is frame 0.
bool HasFrame(const qV_Texture& texture, int frame) {
    if (const auto* atlas = dynamic_cast<const qV_FrameTexture*>(&texture))
        return atlas->ResolveFrame(frame) != nullptr;
    return frame == 0;
}

} // namespace

void qV_PartSysImpl_Rnd::Activate() {
    qV_ResHub* hub = qV_Engine().resHub;
    if (!hub) return;
    const std::string folder = owner ? qV_PathRules::FolderOf(owner->GetResName()) : textureFolder;
    for (const auto& emitter : emitters) {
        emitter->texture = FetchTexture(*hub, emitter->textureName, folder);
        emitter->maskTexture =
            emitter->mask.enabled ? FetchTexture(*hub, emitter->mask.textureName, folder) : nullptr;
    }
    for (const auto& instance : instances_) {
        const auto* model = static_cast<const SEmitter*>(instance->parent);
        instance->texture = model ? model->texture : nullptr;
        instance->maskTexture = model ? model->maskTexture : nullptr;
    }
}

void qV_PartSysImpl_Rnd::Deactivate() {
    masks_.Clear();
    for (const auto& emitter : emitters) {
        emitter->texture.reset();
        emitter->maskTexture.reset();
    }
    for (const auto& instance : instances_) {
        instance->texture.reset();
        instance->maskTexture.reset();
    }
}

void qV_PartSysImpl_Rnd::ShiftParticles(float dx, float dy) {
    for (SEmitter* emitter : active_)
        for (qV_Particle& p : emitter->run.particles) {
            p.x += dx;
            p.y += dy;
        }
}

void qV_PartSysImpl_Rnd::OnLocationOffset(float dx, float dy) {
    if (!free) return;
    pendingOffsetX_ += dx;
    pendingOffsetY_ += dy;
    pendingOffset_ = true;
}

void qV_PartSysImpl_Rnd::FollowOrigin(float x, float y) {
    if (totalTime_ <= 0) ShiftParticles(x - originX_, y - originY_);
    originX_ = x;
    originY_ = y;
}

void qV_PartSysImpl_Rnd::Render(qV_Render& render, const qV_DrawParams& params, const qV_DrawParams& outer) {
    // Both blocks folded into one, in the order the object tree composes
    // them: the system's world transform is its own block's followed by the
    // outer one's, which is also where a free system stands.
    qV_DrawParams both = params;
    both.alpha = params.alpha * outer.alpha;
    both.color_r = params.color_r * outer.color_r;
    both.color_g = params.color_g * outer.color_g;
    both.color_b = params.color_b * outer.color_b;
    both.blur = params.blur + outer.blur;
    both.grayscale = (params.grayscale || outer.grayscale) ? 1 : 0;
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
            ShiftParticles(wx - originX_, wy - originY_);
        }
        originX_ = wx;
        originY_ = wy;
        if (pendingOffset_) {
            ShiftParticles(pendingOffsetX_, pendingOffsetY_);
            pendingOffsetX_ = pendingOffsetY_ = 0;
            pendingOffset_ = false;
        }
    }
    for (SEmitter* emitter : active_) {
        const std::shared_ptr<qV_Texture>& texture = emitter->texture;
        const int frame = emitter->frameIndex;
        if (!texture || emitter->run.particles.empty() || !HasFrame(*texture, frame)) continue;
        const qV_Rect rect = texture->GetFrameRect(frame);
        const qV_Rect uv = texture->GetUVRect(frame);
        const float xs[4] = {rect.x, rect.x + rect.w, rect.x, rect.x + rect.w};
        const float ys[4] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h};
        const float us[4] = {uv.x, uv.x + uv.w, uv.x, uv.x + uv.w};
        const float vs[4] = {uv.y, uv.y, uv.y + uv.h, uv.y + uv.h};
        quads_.Clear();
        for (const qV_Particle& p : emitter->run.particles) {
            const float a = p.alpha * params.alpha;
            if (a < 0.0001f) continue;
            // Scale, then rotation (the engine's sense), then the position;
            // then the object's transform unless the particles live in the
            // world.
            const float c = std::cos(p.angle), s = std::sin(p.angle);
            qV_Vertex corners[4];
            for (int i = 0; i < 4; ++i) {
                const float x = xs[i] * p.scaleX, y = ys[i] * p.scaleY;
                const float lx = x * c + y * s + p.x, ly = -x * s + y * c + p.y;
                qV_Vertex& v = corners[i];
                if (free) {
                    v.x = lx;
                    v.y = ly;
                } else {
                    params.matrix.TransformPoint(lx, ly, v.x, v.y);
                }
                v.u = us[i];
                v.v = vs[i];
                v.r = p.red * params.color_r;
                v.g = p.green * params.color_g;
                v.b = p.blue * params.color_b;
                v.a = a;
            }
            for (int i : {0, 1, 2, 3, 2, 1})
                quads_.Add(corners[i]);
        }
        if (quads_.Size() == 0) continue;
        qV_DrawParams state = params;
        state.frame = frame;
        state.blendmode = emitter->blendMode;
        render.DrawVertices(texture, quads_, state);
    }
}
