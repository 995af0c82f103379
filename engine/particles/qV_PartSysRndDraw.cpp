// The emitter engine's textures and drawing: one batch of quads per emitter.
#include "engine/particles/qV_PartSysRndDraw.h"

#include "engine/particles/qV_ParticleQuad.h"
#include "engine/render/qV_FrameTexture.h"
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

void qV_PartSysRndDraw::Activate(qV_ResHub& hub, const std::vector<std::unique_ptr<SEmitter>>& emitters,
                                 const std::vector<std::unique_ptr<SEmitter>>& instances,
                                 const std::string& folder) {
    for (const auto& emitter : emitters) {
        emitter->texture = FetchTexture(hub, emitter->textureName, folder);
        emitter->maskTexture =
            emitter->mask.enabled ? FetchTexture(hub, emitter->mask.textureName, folder) : nullptr;
    }
    for (const auto& instance : instances) {
        const auto* model = static_cast<const SEmitter*>(instance->parent);
        instance->texture = model ? model->texture : nullptr;
        instance->maskTexture = model ? model->maskTexture : nullptr;
    }
}

void qV_PartSysRndDraw::Deactivate(const std::vector<std::unique_ptr<SEmitter>>& emitters,
                                   const std::vector<std::unique_ptr<SEmitter>>& instances) {
    for (const auto& emitter : emitters) {
        emitter->texture.reset();
        emitter->maskTexture.reset();
    }
    for (const auto& instance : instances) {
        instance->texture.reset();
        instance->maskTexture.reset();
    }
}

void qV_PartSysRndDraw::Draw(qV_Render& render, const qV_DrawParams& params,
                             const std::vector<SEmitter*>& emitters, bool free) {
    for (SEmitter* emitter : emitters) {
        const std::shared_ptr<qV_Texture>& texture = emitter->texture;
        const int frame = emitter->frameIndex;
        const qV_ParticleArrays& P = emitter->run.particles;
        if (!texture || P.empty() || !HasFrame(*texture, frame)) continue;
        const qV_ParticleQuadShape shape(texture->GetFrameRect(frame), texture->GetUVRect(frame));
        // Particles wholly outside the clip (the screen, a render target or
        // a crop rectangle) are left out, as sprites are; a pixel of margin
        // covers the clip's snapping to whole pixels.
        const qV_Rect clip = render.GetClipRect();
        constexpr float kMargin = 1.0f;
        const float left = clip.x - kMargin, right = clip.x + clip.w + kMargin;
        const float top = clip.y - kMargin, bottom = clip.y + clip.h + kMargin;
        corners_.resize(P.size() * 4);
        qV_Vertex* out = corners_.data();
        for (size_t i = 0; i < P.size(); ++i) {
            const float a = P.alpha[i] * params.alpha;
            if (a < 0.0001f) continue;
            qV_ParticleCornerPositions(P.x[i], P.y[i], P.scaleX[i], P.scaleY[i], P.angle[i], shape, params,
                                       free, out);
            // Corners that are not numbers take no part in the bounds: a
            // particle with none left draws nothing and is left out.
            float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
            for (int k = 0; k < 4; ++k) {
                minX = std::min(minX, out[k].x);
                maxX = std::max(maxX, out[k].x);
                minY = std::min(minY, out[k].y);
                maxY = std::max(maxY, out[k].y);
            }
            if (maxX < left || minX > right || maxY < top || minY > bottom) continue;
            qV_ParticleCornerColours(P.red[i], P.green[i], P.blue[i], shape, params, a, out);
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
