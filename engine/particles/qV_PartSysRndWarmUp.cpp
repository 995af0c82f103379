// The warm-up at load: emitters with a preprocess time are simulated ahead
// in fixed steps, and what they hold then is what every start shows.
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_PartSysRndSim.h"

#include <algorithm>

namespace {
constexpr float kWarmUpStep = 1.0f / 24;

// A file may ask for a long warm-up of many particles on curves of many
// keys; past this many key visits the warm-up ends where it is, so loading
// stays short whatever the file says.
constexpr size_t kMaxWarmUpWork = 20'000'000;

// About how many curve keys one update of the emitter's particles visits.
size_t StepWork(const SEmitter& e) {
    size_t keys = 1;
    for (const SEmitter::CurveEntry& curve : SEmitter::Curves())
        if (curve.particle) keys += (e.*curve.member).points.size();
    return (e.run.particles.size() + 1) * keys;
}

bool Contains(const std::vector<SEmitter*>& list, const SEmitter* emitter) {
    return std::find(list.begin(), list.end(), emitter) != list.end();
}
} // namespace

void qV_PartSysRndSim::WarmUp() {
    const auto& emitters = system_.emitters;
    snapshots_.clear();
    Clear();
    for (const auto& emitter : emitters) {
        if (emitter->level != 0) continue;
        SEmitterRun& run = emitter->run;
        run.active = emitter->playing;
        if (!run.active || !(emitter->preprocessTime > 0)) continue;
        run.particles.clear();
        run.age = run.prevAge = run.emissionAcc = 0;
        active_.push_back(emitter.get());
    }
    const size_t initial = active_.size();
    const std::vector<SEmitter*> warmed = active_;
    // The time of step k is k/24 counted, not summed: 48 steps make 2 s
    // exactly rather than one more for the rounding of each addition.
    float time = 0;
    size_t work = 0;
    for (int step = 1; !warmed.empty(); ++step) {
        if (std::none_of(warmed.begin(), warmed.end(),
                         [&](const SEmitter* e) { return e->preprocessTime > time; }))
            break;
        time = static_cast<float>(step) / 24;
        if (time > qV_PartSysImpl_Rnd::kMaxWarmUpSeconds) break;
        active_.insert(active_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        RefreshBudget();
        for (size_t i = 0; i < active_.size(); ++i) {
            SEmitter& e = *active_[i];
            if (e.preprocessTime > 0 && e.run.age >= e.preprocessTime + kWarmUpStep) continue;
            // Emitters started by links run as long as the level-0 emitter
            // they descend from warms up.
            if (i >= initial) {
                const SEmitterData* top = &e;
                for (size_t hops = 0; top->parent && hops <= emitters.size(); ++hops)
                    top = top->parent;
                const bool known =
                    std::any_of(emitters.begin(), emitters.end(),
                                [&](const std::unique_ptr<SEmitter>& t) { return t.get() == top; });
                if (!known) break;
                if (time >= top->preprocessTime + kWarmUpStep) continue;
                Emit(e, kWarmUpStep);
                UpdateParticles(e, kWarmUpStep);
                work += StepWork(e);
                continue;
            }
            if (e.preprocessTime + kWarmUpStep <= time) continue;
            Emit(e, kWarmUpStep);
            UpdateParticles(e, kWarmUpStep);
            work += StepWork(e);
        }
        if (work > kMaxWarmUpWork) break;
    }
    for (SEmitter* emitter : active_)
        RecordSnapshot(*emitter, true);
    for (SEmitter* emitter : pending_)
        RecordSnapshot(*emitter, false);
}

void qV_PartSysRndSim::RecordSnapshot(SEmitter& emitter, bool active) {
    auto it = std::find_if(snapshots_.begin(), snapshots_.end(),
                           [&](const Snapshot& s) { return s.emitter == &emitter; });
    if (it == snapshots_.end()) it = snapshots_.insert(snapshots_.end(), Snapshot{});
    Snapshot& s = *it;
    s.emitter = &emitter;
    s.active = active;
    s.particles = emitter.run.particles;
    s.particles.Shift(-originX_, -originY_);
    s.emissionAcc = emitter.run.emissionAcc;
    s.age = emitter.run.age;
    s.delayAcc = emitter.run.delayAcc;
}

void qV_PartSysRndSim::RestoreSnapshots() {
    for (const Snapshot& s : snapshots_) {
        SEmitterRun& run = s.emitter->run;
        run.particles = s.particles;
        run.emissionAcc = s.emissionAcc;
        run.age = s.age;
        run.delayAcc = s.delayAcc;
        std::vector<SEmitter*>& list = s.active ? active_ : pending_;
        if (!Contains(list, s.emitter)) list.push_back(s.emitter);
    }
}
