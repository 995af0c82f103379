// The emitter engine's textures and drawing: one batch of quads per emitter.
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/particles/qV_ParticleQuad.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"

#include <algorithm>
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
        const qV_ParticleQuadShape shape(texture->GetFrameRect(frame), texture->GetUVRect(frame));
        // Particles wholly outside the clip (the screen, a render target or
        // a crop rectangle) are left out, as sprites are; a pixel of margin
        // covers the clip's snapping to whole pixels.
        const qV_Rect clip = render.GetClipRect();
        constexpr float kMargin = 1.0f;
        const float left = clip.x - kMargin, right = clip.x + clip.w + kMargin;
        const float top = clip.y - kMargin, bottom = clip.y + clip.h + kMargin;
        corners_.resize(emitter->run.particles.size() * 4);
        qV_Vertex* out = corners_.data();
        for (const qV_Particle& p : emitter->run.particles) {
            const float a = p.alpha * params.alpha;
            if (a < 0.0001f) continue;
            qV_ParticleCornerPositions(p, shape, params, free, out);
            // Corners that are not numbers take no part in the bounds: a
            // particle with none left draws nothing and is left out.
            float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
            for (int i = 0; i < 4; ++i) {
                minX = std::min(minX, out[i].x);
                maxX = std::max(maxX, out[i].x);
                minY = std::min(minY, out[i].y);
                maxY = std::max(maxY, out[i].y);
            }
            if (maxX < left || minX > right || maxY < top || minY > bottom) continue;
            qV_ParticleCornerColours(p, shape, params, a, out);
            out += 4;
        }
        const size_t quads = static_cast<size_t>(out - corners_.data()) / 4;
        if (quads == 0) continue;
        qV_DrawParams state = params;
        state.frame = frame;
        state.blendmode = emitter->blendMode;
        render.DrawQuads(texture, corners_.data(), quads, state);
    }
}
