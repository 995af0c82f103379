// The legacy engine's bursts, motion and drawing.
#include "engine/particles/qV_PartSysImpl_Xal.h"

#include "engine/core/qV_Engine.h"
#include "engine/math/qV_Clamp.h"
#include "engine/math/qV_Random.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"

#include <algorithm>
#include <cmath>

namespace {} // namespace

// Reserved up front so the first frames' quads do not grow the list step by step.
qV_PartSysImpl_Xal::qV_PartSysImpl_Xal(qV_ParticleSystem* ownerObject) : qV_PartSysImpl(ownerObject) {
    scratch_.vertices.reserve(qV_Render::kInitialVertexReserve);
}

qV_PartSysImpl_Xal::~qV_PartSysImpl_Xal() {
    // Clearing returns every particle to the shared pool while the emitters that list them still
    // exist; Deactivate then drops the textures and the mask lists.
    Stop(true);
    Deactivate();
}

// Always false, so a caller treats any binary stream for this kind as damaged data.
bool qV_PartSysImpl_Xal::LoadBinary(qV_ByteReader&) {
    return false;
}

void qV_PartSysImpl_Xal::Activate() {
    qV_ResHub* hub = qV_Engine().resHub;
    for (const auto& emitter : emitters_)
        emitter->texture = hub && !emitter->res.empty() ? hub->GetImageTexture(emitter->res) : nullptr;
}

void qV_PartSysImpl_Xal::Deactivate() {
    masks_.Clear();
    for (const auto& emitter : emitters_)
        emitter->texture.reset();
}

// Keeps live_ equal to the sum of every emitter's list; each pointer goes back to the pool exactly
// once, because the list is cleared right after.
void qV_PartSysImpl_Xal::ReleaseParticles(SLegacyEmitter& emitter) {
    qV_LegacyParticlePool& pool = qV_LegacyParticlePool::Instance();
    for (SLegacyParticle* particle : emitter.particles)
        pool.Give(particle);
    live_ -= emitter.particles.size();
    emitter.particles.clear();
}

void qV_PartSysImpl_Xal::Start() {
    if (playing) return;
    playing = true;
    for (const auto& emitter : emitters_) {
        ReleaseParticles(*emitter);
        emitter->burstTimer = emitter->delay_init;
        // Both autooff 0 and the default -1 give an unlimited emitter; autooff 3 gives three
        // bursts, after which Update counts the emitter as finished.
        emitter->burstsLeft = emitter->autooff == 0 ? -1 : emitter->autooff;
    }
    if (emitters_.empty()) return;
    // The first emitter's preproc sets the warm-up for all of them. For example, preproc 100 runs
    // 100 updates of 0.17 s, about 17 simulated seconds; 5000 is cut to 600.
    const int32_t steps = std::min(emitters_.front()->preproc, kMaxPreproc);
    for (int32_t i = 0; i < steps; ++i)
        Update(kPreprocStep);
}

void qV_PartSysImpl_Xal::Stop(bool clear) {
    playing = false;
    if (clear)
        for (const auto& emitter : emitters_)
            ReleaseParticles(*emitter);
}

int qV_PartSysImpl_Xal::GetParticleCount() const {
    return static_cast<int>(live_);
}

// --- bursts ----------------------------------------------------------------------

void qV_PartSysImpl_Xal::Update(float dt) {
    // A pause freezes bursts and motion alike. The birth budget is shared by all emitters in list
    // order, so early emitters can use it up.
    if (paused) return;
    birthsLeft_ = kMaxBirthsPerUpdate;
    if (playing) {
        size_t finished = 0;
        for (const auto& emitter : emitters_) {
            SLegacyEmitter& e = *emitter;
            if (e.burstsLeft == 0) {
                ++finished;
                continue;
            }
            e.burstTimer -= dt;
            // The timer must run out first; the first burst comes after delay_init.
            if (e.burstTimer > 0) continue;
            // Set, not added: the overshoot of the interval that ended is dropped.
            e.burstTimer = e.delay + qV_Spread(e.delay_delta);
            Burst(e);
            // Unlimited emitters never count as finished, so a system with one never stops by
            // itself.
            if (e.burstsLeft < 0) continue;
            if (--e.burstsLeft == 0) ++finished;
        }
        // An empty emitter list also ends playing here (0 of 0). The motion below runs either way,
        // so particles live out their lives after playing ends.
        if (finished == emitters_.size()) playing = false;
    }
    for (const auto& emitter : emitters_)
        Move(*emitter, dt);
}

void qV_PartSysImpl_Xal::Burst(SLegacyEmitter& e) {
    qV_Object* mask = MaskObject();
    float k = e.born_count + qV_Spread(e.born_count_delta);
    // Any count under one, even zero or negative, still bears a single particle per burst.
    if (k < 1) {
        if (live_ < kMaxParticles && birthsLeft_ > 0) Bear(e, mask);
        return;
    }
    // floor(k) births, but never past the system's share of live particles
    // or of births in one update: huge counts stay bounded, however many
    // emitters ask.
    while (k >= 1 && live_ < kMaxParticles && birthsLeft_ > 0) {
        Bear(e, mask);
        k -= 1;
    }
}

void qV_PartSysImpl_Xal::MaskOffset(qV_Object& mask, float& ox, float& oy) {
    const std::shared_ptr<qV_Texture> texture = mask.GetTexture();
    if (!texture) return;
    float mx = 0, my = 0;
    // Sampled in the texture's pixel size at frame 0; when no opaque point exists, ox and oy keep
    // what the caller passed.
    if (!masks_.Draw(texture, texture->GetWidth(), texture->GetHeight(), 0, kMaskTries, mx, my)) return;
    qV_DrawParams placed;
    mask.GetDrawParams(placed, qV_DrawParams{}, 0);
    // The pixel point is carried through the mask object's draw parameters, built with a default
    // outer block.
    placed.matrix.TransformPoint(mx, my, ox, oy);
}

void qV_PartSysImpl_Xal::Bear(SLegacyEmitter& e, qV_Object* mask) {
    SLegacyParticle& p = *qV_LegacyParticlePool::Instance().Take();
    float ox = 0, oy = 0;
    if (mask) MaskOffset(*mask, ox, oy);
    p.x = qV_Spread(e.pos_x_delta) + (e.pos_x + ox);
    p.y = qV_Spread(e.pos_y_delta) + (e.pos_y + oy);
    // With a mask, the position already comes from the mask's placement, so the owner's
    // translation is added only without one.
    if (e.free && !mask && owner) {
        // Free particles are born where the system stands in its parent.
        qV_DrawParams placed;
        owner->GetDrawParams(placed, qV_DrawParams{}, 0);
        p.x += placed.matrix.m[3][0];
        p.y += placed.matrix.m[3][1];
    }
    p.velocity_x = e.speed_x + qV_Spread(e.speed_x_delta);
    p.velocity_y = e.speed_y + qV_Spread(e.speed_y_delta);
    p.scale_x = e.scale_x + qV_Spread(e.scale_x_delta);
    p.scale_y = e.scale_y + qV_Spread(e.scale_y_delta);
    // The x spread is kept: scale mode 2 gives both axes the same random part of their speed, and
    // mode 1 copies x's scale and speed to y outright.
    const float s = qV_Spread(e.scale_x_speed_delta);
    p.scale_speed_x = e.scale_x_speed + s;
    p.scale_speed_y = e.scale_y_speed + qV_Spread(e.scale_y_speed_delta);
    if (e.scale_mode == 1) {
        p.scale_y = p.scale_x;
        p.scale_speed_y = p.scale_speed_x;
    } else if (e.scale_mode == 2) {
        p.scale_speed_y = e.scale_y_speed + s;
    }
    p.gravity = e.grav;
    p.direction = e.grotate + qV_Spread(e.grotate_delta);
    p.direction_speed = e.grotate_speed + qV_Spread(e.grotate_speed_delta);
    p.rotation = e.rotate + qV_Spread(e.rotate_delta);
    p.angle = p.rotation;
    p.rotation_speed = e.rotate_speed + qV_Spread(e.rotate_speed_delta);
    p.life = e.lifetime + qV_Spread(e.lifetime_delta);
    p.age = 0;
    p.alpha = e.alpha + qV_Spread(e.alpha_delta);
    p.alpha_speed = e.alpha_speed + qV_Spread(e.alpha_speed_delta);
    p.alpha_initial = p.alpha;
    // A fade measured in frames of 0.017 s. For example, life 1.7 s gives 100 frames, and alpha
    // 0.8 with mode 1 gets a speed of -0.008 per frame, reaching 0 near the end of life.
    const float frames = p.life / 0.017f;
    if (e.alpha_mode == 1)
        p.alpha_speed = -p.alpha_initial / frames;
    else if (e.alpha_mode == 2)
        p.alpha_speed = (1 - p.alpha_initial) / frames;
    p.red = e.color_r + qV_Spread(e.color_r_delta);
    p.red_speed = e.color_r_speed + qV_Spread(e.color_r_speed_delta);
    p.green = e.color_g + qV_Spread(e.color_g_delta);
    p.green_speed = e.color_g_speed + qV_Spread(e.color_g_speed_delta);
    p.blue = e.color_b + qV_Spread(e.color_b_delta);
    p.blue_speed = e.color_b_speed + qV_Spread(e.color_b_speed_delta);
    e.particles.push_back(&p);
    ++live_;
    --birthsLeft_;
}

// --- motion ----------------------------------------------------------------------

void qV_PartSysImpl_Xal::Move(SLegacyEmitter& e, float dt) {
    if (e.particles.empty()) return;
    // Every increment is per frame of the file's clock; f frames pass.
    const float f = dt / kFrameSeconds;
    // Per-frame factors raised to the frame count. For example, dt 0.0333 gives f ≈ 2, so speed_xf
    // 0.9 becomes 0.81 for this step.
    const float speedXf = std::pow(e.speed_xf, f), speedYf = std::pow(e.speed_yf, f);
    const float gravF = std::pow(e.gravf, f);
    const float scaleXf = std::pow(e.scale_xf, f), scaleYf = std::pow(e.scale_yf, f);
    const float directionF = std::pow(e.grotatef, f), rotationF = std::pow(e.rotatef, f);
    qV_LegacyParticlePool& pool = qV_LegacyParticlePool::Instance();
    auto step = [&](SLegacyParticle* particle) {
        SLegacyParticle& p = *particle;
        // In mode 1 the velocities are scaled by the direction: sin for x, cos for y.
        if (e.gflag == 1) {
            p.x += std::sin(p.direction) * p.velocity_x * f;
            p.y += std::cos(p.direction) * p.velocity_y * f;
        } else {
            p.x += p.velocity_x * f;
            p.y += p.velocity_y * f;
        }
        p.velocity_x *= speedXf;
        p.velocity_y *= speedYf;
        p.y += p.gravity * f;
        p.gravity *= gravF;
        p.scale_x += p.scale_speed_x * f;
        p.scale_y += p.scale_speed_y * f;
        p.scale_speed_x *= scaleXf;
        p.scale_speed_y *= scaleYf;
        p.direction += p.direction_speed * f;
        p.direction_speed *= directionF;
        p.rotation += p.rotation_speed * f;
        p.rotation_speed *= rotationF;
        // Course 1 turns the particle with its direction of travel, offset by π.
        p.angle = e.course == 1 ? p.rotation - (3.141592f - p.direction) : p.rotation;
        if (e.alpha_peak == 0) {
            p.alpha += p.alpha_speed * f;
        } else {
            // Up to the initial alpha at the peak, then down to 0 at the end.
            const float peak = p.life * e.alpha_peak / 100;
            p.alpha = p.age < peak
                          ? p.alpha_initial * p.age / peak
                          : p.alpha_initial + (p.age - peak) * (0 - p.alpha_initial) / (p.life - peak);
        }
        p.red += p.red_speed * f;
        p.green += p.green_speed * f;
        p.blue += p.blue_speed * f;
        // The clamp comes after both alpha paths and the colour steps, so drawing never sees
        // values outside 0..1.
        p.alpha = qV_Clamp01(p.alpha);
        p.red = qV_Clamp01(p.red);
        p.green = qV_Clamp01(p.green);
        p.blue = qV_Clamp01(p.blue);
        p.age += dt;
        // The predicate frees a dead particle itself and returns true; remove_if calls it once per
        // element, so none is given back twice.
        if (p.age < p.life) return false;
        pool.Give(particle);
        --live_;
        return true;
    };
    // Stable: the survivors keep their drawing order.
    e.particles.erase(std::remove_if(e.particles.begin(), e.particles.end(), step), e.particles.end());
}

// --- drawing ---------------------------------------------------------------------

void qV_PartSysImpl_Xal::Render(qV_Render& render, const qV_DrawParams& params) {
    for (const auto& emitter : emitters_) {
        const SLegacyEmitter& e = *emitter;
        if (!e.texture || e.particles.empty()) continue;
        qV_DrawParams p = params;
        // Each emitter's blend mode replaces the block's.
        p.blendmode = e.blend;
        // The quad spans the texture frame's own pixel rectangle, so frame offsets carry over to
        // every particle.
        const qV_Rect rect = e.texture->GetFrameRect(p.frame);
        const qV_Rect uv = e.texture->GetUVRect(p.frame);
        const float L = rect.x, T = rect.y, R = L + rect.w, B = T + rect.h;
        qV_Matrix M = p.matrix;
        if (e.free) {
            // Free particles live in the parent's space (none: the world's).
            qV_Object* parent = owner ? owner->GetParent() : nullptr;
            // Free particles were born with the owner's translation added, so drawing them with
            // the parent's world matrix keeps them from also following the system's own moves.
            M = parent ? parent->GetWorldMatrix() : qV_Matrix{};
        }
        scratch_.Clear();
        for (const SLegacyParticle* particle : e.particles) {
            const SLegacyParticle& q = *particle;
            // Scale, then rotate, then translate, as an object's own matrix.
            const float c = std::cos(q.angle), s = std::sin(q.angle);
            // The particle's scale and rotation matrix; corner applies it, then the particle
            // position, then M.
            const float m00 = q.scale_x * c, m01 = -q.scale_x * s, m10 = q.scale_y * s, m11 = q.scale_y * c;
            qV_Vertex v;
            // The particle's colour is multiplied by the block's, and alpha is clamped again after
            // the multiply.
            v.r = q.red * p.color_r;
            v.g = q.green * p.color_g;
            v.b = q.blue * p.color_b;
            v.a = qV_Clamp01(q.alpha * p.alpha);
            auto corner = [&](float cx, float cy, float u, float t) {
                const float lx = m00 * cx + m10 * cy + q.x, ly = m01 * cx + m11 * cy + q.y;
                M.TransformPoint(lx, ly, v.x, v.y);
                v.u = u;
                v.v = t;
                scratch_.Add(v);
            };
            const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.w, v1 = uv.y + uv.h;
            // Two triangles per particle from six vertices, with no index list: (L,T), (R,T),
            // (L,B), then (R,T), (L,B), (R,B).
            corner(L, T, u0, v0);
            corner(R, T, u1, v0);
            corner(L, B, u0, v1);
            corner(R, T, u1, v0);
            corner(L, B, u0, v1);
            corner(R, B, u1, v1);
        }
        // One draw call per emitter; an emitter with no particles was already skipped above.
        if (scratch_.Size() > 0) render.DrawVertices(e.texture, scratch_, p);
    }
}
