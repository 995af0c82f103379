// The emitter simulation: starting and stopping, emission and particle
// motion of the emitters started with the system.
#include "engine/particles/qV_PartSysRndSim.h"

#include "engine/core/Log.h"
#include "engine/math/qV_Clamp.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/scene/qV_Object.h"

#include <algorithm>
#include <cmath>

namespace {

// Curve-key visits one update may make; emitters beyond wait a frame.
constexpr size_t kMaxFrameCurveSteps = 4'000'000;

// Rounded (adding 0.5 and truncating) into the range counts can hold: a
// file's absurd fraction must not overflow the conversion.
int RoundedCount(float value) {
    constexpr float kLimit = 1e9f;
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value + 0.5f, -kLimit, kLimit));
}

// A random point on an opaque pixel of a texture's frame, in coordinates
// centred on the picture. The first tries are the plain search; a mask with
// few opaque pixels then picks from their list, so only a mask without one
// (or less than a pixel wide) gives up.
bool OpaquePoint(qV_MaskSampler& sampler, const std::shared_ptr<qV_Texture>& texture, int frame, float& x,
                 float& y) {
    constexpr int kTries = 64;
    const qV_Rect rect = texture->GetFrameRect(frame);
    if (rect.w > 1e6f || rect.h > 1e6f) return false;
    return sampler.Draw(texture, rect.w, rect.h, frame, kTries, x, y);
}

// Calls use(i, value) with the curve's value at t[i] for each of n
// particles: a constant curve's value is read once, any other is evaluated
// for all of them into scratch first. The values are Evaluate's.
template <class F> void ForEachValue(const SParam& curve, const float* t, float* scratch, size_t n, F&& use) {
    if (curve.points.empty() || curve.constant) {
        const float value = curve.points.empty() ? 0.0f : curve.points.front()->v;
        for (size_t i = 0; i < n; ++i)
            use(i, value);
        return;
    }
    EvaluateEach(curve, t, scratch, n);
    for (size_t i = 0; i < n; ++i)
        use(i, scratch[i]);
}

// The emitter's age reduced into one cycle.
float CycleAge(float age, float lifetime) {
    if (age > 2 * lifetime) return age - std::floor(age / lifetime) * lifetime;
    if (age > lifetime) return age - lifetime;
    return age;
}

} // namespace

void qV_PartSysRndSim::ResetEmitter(SEmitter& emitter) {
    SEmitterRun& run = emitter.run;
    const bool active = run.active;
    const SEmitterAnchor anchor = run.anchor;
    qV_ParticleArrays particles = std::move(run.particles);
    particles.clear();
    run = SEmitterRun{};
    run.active = active;
    run.anchor = anchor;
    run.particles = std::move(particles); // keeps its capacity
    run.linkCounts.assign(emitter.links.size(), SEmitterRun::LinkCount{});
}

void qV_PartSysRndSim::Clear() {
    for (SEmitter* emitter : active_)
        ResetEmitter(*emitter);
    for (SEmitter* emitter : pending_)
        ResetEmitter(*emitter);
    active_.clear();
    pending_.clear();
    doomed_.clear();
    for (const auto& instance : instances_)
        if (!InSnapshot(instance.get())) doomed_.push_back(instance.get());
    DestroyInstances(doomed_);
    originX_ = originY_ = 0;
}

void qV_PartSysRndSim::Forget() {
    Clear();
    snapshots_.clear();
    instances_.clear();
}

void qV_PartSysRndSim::Start() {
    totalTime_ = 0;
    Clear();
    for (const auto& emitter : system_.emitters) {
        ResetEmitter(*emitter);
        if (emitter->level != 0) continue;
        emitter->run.active = emitter->playing;
        if (emitter->run.active) active_.push_back(emitter.get());
    }
    // Every start shows the warmed-up state.
    RestoreSnapshots();
}

void qV_PartSysRndSim::Stop(bool clear) {
    totalTime_ = 0;
    ShiftParticles(-originX_, -originY_);
    originX_ = originY_ = 0;
    if (clear) Clear();
}

void qV_PartSysRndSim::ShiftParticles(float dx, float dy) {
    for (SEmitter* emitter : active_)
        emitter->run.particles.Shift(dx, dy);
}

void qV_PartSysRndSim::Update(float dt) {
    active_.insert(active_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // Emitters whose last cycle is over and whose particles are gone leave.
    doomed_.clear();
    auto finished = [this](SEmitter* e) {
        if (e->loop || e->run.age < e->lifetime || !e->run.particles.empty()) return false;
        ResetEmitter(*e);
        if (e->isInstance && !InSnapshot(e)) doomed_.push_back(e);
        return true;
    };
    active_.erase(std::remove_if(active_.begin(), active_.end(), finished), active_.end());
    DestroyInstances(doomed_);
    RefreshBudget();
    size_t work = 0;
    for (SEmitter* emitter : active_) {
        SEmitterRun& run = emitter->run;
        // Curve keys are found by binary search, so a frame's work grows with
        // the particles and the logarithm of the keys; what is beyond the cap
        // waits for the next frame.
        work += (run.particles.size() + 1) * ParticleSearchSteps(*emitter);
        if (work > kMaxFrameCurveSteps) {
            if (!frameCapReported_)
                Log("Warning: particle system %s needs more than %zu curve-key visits in one frame; some "
                    "emitters wait for the next frame",
                    system_.Describe().c_str(), kMaxFrameCurveSteps);
            frameCapReported_ = true;
            break;
        }
        Emit(*emitter, dt);
        UpdateParticles(*emitter, dt);
        // Newer files keep a looping warmed-up emitter's snapshot current, so
        // a restart shows the state of its latest cycle.
        if (system_.VersionAbove(1, 2) && emitter->loop && emitter->preprocessTime > 0 &&
            run.age >= emitter->lifetime && dt > run.loopTimer)
            RecordSnapshot(*emitter, true);
    }
    totalTime_ += dt;
}

void qV_PartSysRndSim::RefreshBudget() {
    const size_t live = static_cast<size_t>(ParticleCount());
    budget_ = qV_PartSysImpl_Rnd::kMaxParticles - std::min(live, qV_PartSysImpl_Rnd::kMaxParticles);
}

int qV_PartSysRndSim::ParticleCount() const {
    size_t count = 0;
    for (const SEmitter* emitter : active_)
        count += emitter->run.particles.size();
    return static_cast<int>(count);
}

// Only ever called while the system plays (the warm-up plays it for the
// while), so the design's "nothing unless playing" needs no test here.
void qV_PartSysRndSim::Emit(SEmitter& e, float dt) {
    SEmitterRun& r = e.run;
    if (!r.active) return;
    // A cycle of no length (or none at all) has no time to emit in: the
    // count per cycle would divide by it.
    if (!(e.lifetime > 0) || !std::isfinite(e.lifetime)) {
        r.active = false;
        return;
    }
    r.prevAge = r.age;
    r.age += dt;
    r.loopTimer += dt;
    bool restarted = false;
    if (r.age >= e.lifetime) {
        if (!e.loop) {
            r.age = e.lifetime;
            r.active = false;
        } else if (r.loopTimer >= e.lifetime) {
            restarted = true;
            r.loopTimer -= e.lifetime;
        }
    }
    const float t = r.age / e.lifetime;

    float ax = 0, ay = 0;
    AnchorPosition(r.anchor, ax, ay);
    float bx = Evaluate(e.pos_x, t) + ax, by = Evaluate(e.pos_y, t) + ay;
    if (!e.parent) {
        bx += originX_;
        by += originY_;
    }

    const float ds = qV_Spread(e.deltaEmitterSpeed), da = qV_Spread(e.deltaEmitterAcceleration);
    float vx = r.speedX + Evaluate(e.emitter_speed_x, t) + qV_Spread(e.emitter_speed_x.delta) + ds;
    r.speedX += (Evaluate(e.emitter_acceleration_x, t) + qV_Spread(e.emitter_acceleration_x.delta) + da) * dt;
    float vy = r.speedY + Evaluate(e.emitter_speed_y, t) + qV_Spread(e.emitter_speed_y.delta) + ds;
    r.speedY += (Evaluate(e.emitter_acceleration_y, t) + qV_Spread(e.emitter_acceleration_y.delta) + da) * dt;
    if (!e.emitter_direction.lock) {
        const float angle =
            r.dirAngle + Evaluate(e.emitter_direction, t) + qV_Spread(e.emitter_direction.delta);
        vx = std::cos(angle) * vx;
        vy = -std::sin(angle) * vy;
        r.dirAngle += (Evaluate(e.emitter_torsion, t) + qV_Spread(e.emitter_torsion.delta)) * dt;
    }
    r.offsetX += vx * dt;
    r.offsetY += vy * dt;
    const float ex = r.offsetX + bx, ey = r.offsetY + by;
    const float sx = Evaluate(e.scope_x, t), sy = Evaluate(e.scope_y, t);

    r.delayAcc += dt;
    const float delay = Evaluate(e.delay, t) + qV_Spread(e.delay.delta);
    if (r.delayAcc < delay) return;
    r.delayAcc -= delay;

    float n = Evaluate(e.part_count, t);
    if (n > 0) {
        n = std::max(n - 1, 0.0f);
        if (restarted || r.age == dt) r.emissionAcc = 1; // one particle at the start of each cycle
    }
    r.emissionAcc += (n + qV_Spread(e.part_count.delta)) * dt / e.lifetime;
    if (!(r.emissionAcc >= 1)) return;

    for (size_t i = 0; i < e.links.size() && i < r.linkCounts.size(); ++i) {
        SEmitterRun::LinkCount& count = r.linkCounts[i];
        count.accumulated += r.emissionAcc;
        const int k = RoundedCount(e.links[i]->fraction * count.accumulated) - count.started - count.pending;
        if (k > 0) count.pending += k;
    }

    const float life0 = Evaluate(e.part_lifetime, t);
    const float dir0 = Evaluate(e.direction, t);
    const float half = Evaluate(e.spread, t) / 2;
    // Content asking for absurd counts gets no more than the system's
    // particle budget; the rest of the step's count is dropped.
    const float wanted = std::floor(r.emissionAcc);
    const size_t births = wanted < static_cast<float>(budget_) ? static_cast<size_t>(wanted) : budget_;
    budget_ -= births;
    r.emissionAcc -= wanted;
    qV_Object* maskObject = births > 0 ? system_.MaskObject() : nullptr;
    const qV_Matrix maskWorld = maskObject ? maskObject->GetWorldMatrix() : qV_Matrix{};
    for (size_t i = 0; i < births; ++i)
        r.particles.push_back(Birth(e, life0, dir0, half, ex, ey, sx, sy, maskObject, maskWorld));
}

qV_Particle qV_PartSysRndSim::Birth(const SEmitter& e, float life0, float dir0, float half, float ex,
                                    float ey, float sx, float sy, qV_Object* maskObject,
                                    const qV_Matrix& maskWorld) {
    qV_Particle p;
    p.life = life0 + qV_Spread(e.part_lifetime.delta);
    p.direction = dir0 + qV_Spread(e.direction.delta) + qV_Spread(half);
    const float gs = qV_Spread(e.deltaSpeed);
    p.offset.speedX = qV_Spread(e.speed_x.delta) + gs;
    p.offset.speedY = qV_Spread(e.speed_y.delta) + gs;
    const float ga = qV_Spread(e.deltaAcceleration);
    p.offset.accX = qV_Spread(e.acceleration_x.delta) + ga;
    p.offset.accY = qV_Spread(e.acceleration_y.delta) + ga;
    p.offset.gravity = qV_Spread(e.gravity.delta);
    p.offset.torsion = qV_Spread(e.torsion.delta);
    const float gc = qV_Spread(e.deltaScale);
    p.offset.scaleX = qV_Spread(e.scale_x.delta) + gc;
    p.offset.scaleY = qV_Spread(e.scale_y.delta) + gc;
    p.offset.angle = qV_Spread(e.angle.delta);
    p.offset.rotateSpeed = qV_Spread(e.rotate_speed.delta);
    p.offset.alpha = qV_Spread(e.alpha.delta);
    p.offset.red = qV_Spread(e.color_r.delta);
    p.offset.green = qV_Spread(e.color_g.delta);
    p.offset.blue = qV_Spread(e.color_b.delta);
    const float j = qV_Spread(e.deltaPos);
    // The mask object: a point on its opaque pixels, in the world.
    float mx = 0, my = 0, kx = 0, ky = 0;
    bool masked = false;
    if (maskObject && (e.level == 0 || system_.MaskMode() != 0)) {
        const std::shared_ptr<qV_Texture> texture = maskObject->GetTexture();
        float px = 0, py = 0;
        if (texture && OpaquePoint(masks_, texture, maskObject->localParams.frame, px, py)) {
            maskWorld.TransformPoint(px, py, mx, my);
            masked = true;
        }
    }
    // The emitter's own mask: a point on its opaque pixels, scaled and
    // turned as the mask says.
    float px = 0, py = 0;
    if (e.mask.enabled && e.maskTexture && OpaquePoint(masks_, e.maskTexture, e.mask.frameIndex, px, py)) {
        const float c = std::cos(e.mask.angle), s = std::sin(e.mask.angle);
        const float x = px * e.mask.scaleX, y = py * e.mask.scaleY;
        kx = x * c + y * s;
        ky = -x * s + y * c;
        p.x = qV_Spread(e.pos_x.delta) + ex + j + kx + mx;
        p.y = qV_Spread(e.pos_y.delta) + ey + j + ky + my;
    } else if (masked) {
        p.x = qV_Spread(e.pos_x.delta) + ex + j + mx;
        p.y = qV_Spread(e.pos_y.delta) + ey + j + my;
    } else {
        const float gx = qV_Spread(e.deltaScope);
        p.x = qV_Spread(e.pos_x.delta) + ex + j + (qV_Spread(sx) + qV_Spread(e.scope_x.delta) + gx);
        p.y = qV_Spread(e.pos_y.delta) + ey + j + (qV_Spread(sy) + qV_Spread(e.scope_y.delta) + gx);
    }
    p.serial = ++nextSerial_;
    p.factorX = system_.particleScaleX;
    p.factorY = system_.particleScaleY;
    return p;
}

size_t qV_PartSysRndSim::ParticleSearchSteps(const SEmitter& emitter) {
    size_t steps = 0;
    for (const SEmitter::CurveEntry& curve : SEmitter::Curves())
        steps += (emitter.*curve.member).SearchSteps();
    return steps;
}

void qV_PartSysRndSim::UpdateParticles(SEmitter& e, float dt) {
    // Links of a particle see it before it moves, as when each particle was
    // aged, linked and moved in turn: the passes change nothing of another
    // particle's state, and the random draws of the links keep their order.
    AgeParticles(e, dt);
    MoveParticles(e, dt);
}

void qV_PartSysRndSim::AgeParticles(SEmitter& e, float dt) {
    SEmitterRun& r = e.run;
    qV_ParticleArrays& P = r.particles;
    const size_t n = P.size();
    const float c = CycleAge(r.age, e.lifetime);
    // A particle born in this step starts at the point of the cycle it was
    // meant for.
    const bool startsInCycle = r.active && (dt > c || (r.prevAge == 0 && dt != c));
    keep_.assign(n, 1);
    bool deaths = false;
    const bool links = !e.links.empty();
    for (size_t i = 0; i < n; ++i) {
        float& age = P.age[i];
        if (age == 0 && startsInCycle)
            age = c;
        else
            age += dt;
        const bool dying = !(age < P.life[i]);
        // Only an emitter with links has particles that link.
        if (links) LinkStep(e, i, dying);
        if (dying) {
            keep_[i] = 0;
            deaths = true;
        }
    }
    if (deaths) P.KeepFlagged(keep_);
}

void qV_PartSysRndSim::MoveParticles(SEmitter& e, float dt) {
    qV_ParticleArrays& P = e.run.particles;
    const size_t n = P.size();
    if (n == 0) return;
    q_.resize(n);
    curve_.resize(n);
    vx_.resize(n);
    vy_.resize(n);
    const float* q = q_.data();
    float* c = curve_.data();
    float* vx = vx_.data();
    float* vy = vy_.data();
    const qV_ParticleBirth* b = P.birth.data();
    for (size_t i = 0; i < n; ++i)
        q_[i] = P.age[i] / P.life[i];

    // Each curve is evaluated for every particle at once, then used.
    float* vel = P.speedAccX.data();
    ForEachValue(e.speed_x, q, c, n, [&](size_t i, float v) { vx[i] = v + b[i].offset.speedX + vel[i]; });
    ForEachValue(e.acceleration_x, q, c, n,
                 [&](size_t i, float v) { vel[i] += (v + b[i].offset.accX) * dt; });
    vel = P.speedAccY.data();
    ForEachValue(e.speed_y, q, c, n, [&](size_t i, float v) { vy[i] = v + b[i].offset.speedY + vel[i]; });
    ForEachValue(e.acceleration_y, q, c, n,
                 [&](size_t i, float v) { vel[i] += (v + b[i].offset.accY) * dt; });
    float* direction = P.direction.data();
    if (!e.direction.lock) {
        for (size_t i = 0; i < n; ++i) {
            vx[i] = vx[i] * std::cos(direction[i]);
            vy[i] = -vy[i] * std::sin(direction[i]);
        }
        ForEachValue(e.torsion, q, c, n,
                     [&](size_t i, float v) { direction[i] += (v + b[i].offset.torsion) * dt; });
    }
    float* x = P.x.data();
    for (size_t i = 0; i < n; ++i)
        x[i] += vx[i] * dt;
    float* y = P.y.data();
    float* gravitySpeed = P.gravitySpeed.data();
    ForEachValue(e.gravity, q, c, n, [&](size_t i, float v) {
        gravitySpeed[i] += (v + b[i].offset.gravity) * dt;
        y[i] += (gravitySpeed[i] + vy[i]) * dt;
    });
    float* scale = P.scaleX.data();
    ForEachValue(e.scale_x, q, c, n,
                 [&](size_t i, float v) { scale[i] = (v + b[i].offset.scaleX) * b[i].factorX; });
    scale = P.scaleY.data();
    ForEachValue(e.scale_y, q, c, n,
                 [&](size_t i, float v) { scale[i] = (v + b[i].offset.scaleY) * b[i].factorY; });
    float* rotation = P.rotation.data();
    float* angle = P.angle.data();
    ForEachValue(e.rotate_speed, q, c, n,
                 [&](size_t i, float v) { rotation[i] += (v + b[i].offset.rotateSpeed) * dt; });
    ForEachValue(e.angle, q, c, n,
                 [&](size_t i, float v) { angle[i] = rotation[i] + v + b[i].offset.angle; });
    // The alpha offset fades out over the life.
    float* colour = P.alpha.data();
    ForEachValue(e.alpha, q, c, n,
                 [&](size_t i, float v) { colour[i] = qV_Clamp01(v + b[i].offset.alpha * (1 - q[i])); });
    colour = P.red.data();
    ForEachValue(e.color_r, q, c, n, [&](size_t i, float v) { colour[i] = qV_Clamp01(v + b[i].offset.red); });
    colour = P.green.data();
    ForEachValue(e.color_g, q, c, n,
                 [&](size_t i, float v) { colour[i] = qV_Clamp01(v + b[i].offset.green); });
    colour = P.blue.data();
    ForEachValue(e.color_b, q, c, n,
                 [&](size_t i, float v) { colour[i] = qV_Clamp01(v + b[i].offset.blue); });
}
