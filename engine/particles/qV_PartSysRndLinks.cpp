// Emit links: particles that start copies ("instances") of other emitters,
// which ride on the particle or start where it was.
#include "engine/math/qV_Random.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_PartSysRndSim.h"

#include <algorithm>

// Runs once per particle per step, with dying set when the particle has reached its life. A
// particle links at most once; after that it can only restart its target on a period. Until it
// links, it picks at random among the links that still have pending starts and whose timing fits.
// If the target is missing or not playing, the particle stays unlinked and tries again next step.
void qV_PartSysRndSim::LinkStep(SEmitter& e, size_t i, bool dying) {
    qV_ParticleArrays& P = e.run.particles;
    qV_ParticleLink& state = P.link[i];
    const float age = P.age[i], life = P.life[i];
    if (state.linked) {
        // A linked particle only restarts its emitter every period.
        if (!dying && age < life && state.linkPeriod != 0 && state.target &&
            state.nextLinkTime + state.linkPeriod <= age) {
            // Moves on by one period per call, so a long step restarts at most once. Example:
            // startTime 0.2 and periodTime 0.5 with life 2 give a first time of 0.4 and a period
            // of 1, so the restart comes once age reaches 1.4.
            state.nextLinkTime += state.linkPeriod;
            StartInstance(*state.target, e, P.serial[i], P.x[i], P.y[i]);
        }
        return;
    }
    linkChoices_.clear();
    for (size_t k = 0; k < e.links.size() && k < e.run.linkCounts.size(); ++k) {
        const SEmitterLink& link = *e.links[k];
        // Mode 1 links start at a particle's death and mode 0 links start while it lives; a link
        // with nothing pending is skipped.
        if (link.startupMode != (dying ? 1 : 0) || e.run.linkCounts[k].pending <= 0) continue;
        // Written as a negated test so that a NaN start time never makes the link eligible.
        if (!dying && !(link.startTime * life <= age)) continue;
        linkChoices_.push_back(k);
    }
    if (linkChoices_.empty()) return;
    // Rounds a spread of the draw over the choices. Example: with 3 choices and a draw of 7500, 2
    // * 0.75 + 0.5 gives index 2; min keeps the index in range.
    size_t choice = 0;
    if (linkChoices_.size() > 1)
        choice = static_cast<size_t>(static_cast<float>(linkChoices_.size() - 1) *
                                         static_cast<float>(qV_RandomBelow(10000)) / 10000 +
                                     0.5f);
    const size_t index = linkChoices_[std::min(choice, linkChoices_.size() - 1)];
    const SEmitterLink& link = *e.links[index];
    SEmitter* target = system_.FindTarget(link);
    if (!target || !target->playing) return;
    state.linked = true;
    // Only a mode 0 link sets up a periodic schedule; a death link starts a single copy.
    if (link.startupMode == 0) {
        state.nextLinkTime = link.startTime * life;
        state.linkPeriod = link.periodTime * life;
        state.target = target;
    }
    StartInstance(*target, e, P.serial[i], P.x[i], P.y[i]);
    // The pending count was above zero when the link was chosen, so it cannot go negative here.
    e.run.linkCounts[index].pending -= 1;
    e.run.linkCounts[index].started += 1;
}

void qV_PartSysRndSim::StartInstance(SEmitter& model, SEmitter& source, uint32_t serial, float x, float y) {
    // Stops once the system holds its most copies, and also when the content budget has no room
    // for another copy of the model's records.
    if (instances_.size() >= qV_PartSysImpl_Rnd::kMaxInstances) return;
    // Every copy carries its model's curves: large curves copied a thousand
    // times would take gigabytes, so copies are charged like the records.
    const size_t bytes = model.RecordBytes();
    qV_ContentShare share;
    // Only the first refusal goes through Grow with the system's description. After that, later
    // copies are checked silently against HasRoom.
    if (copyRefusalReported_) {
        if (!qV_ContentBudget::HasRoom(bytes)) return;
        share = qV_ContentShare(bytes);
    } else if (!share.Grow(bytes, "emitter copies of particle system " + system_.Describe())) {
        copyRefusalReported_ = true;
        return;
    }
    auto instance = std::make_unique<SEmitter>(model);
    instance->copyShare = std::move(share);
    instance->parent = &model;
    instance->isInstance = true;
    instance->texture = model.texture;
    instance->maskTexture = model.maskTexture;
    SEmitterRun& run = instance->run;
    // The copy starts with a fresh link count for each of its own links.
    run.linkCounts.assign(instance->links.size(), SEmitterRun::LinkCount{});
    // A posMode of 1 follows the source particle by its serial, and 0 stays where the particle
    // was. Any other value keeps the anchor copied from the model.
    if (model.posMode == 1)
        run.anchor = {SEmitterAnchor::Live, &source, serial, x, y};
    else if (model.posMode == 0)
        run.anchor = {SEmitterAnchor::Fixed, nullptr, 0, x, y};
    run.active = model.playing;
    // Update moves pending copies into the active list on its next call; instances_ owns the
    // object.
    pending_.push_back(instance.get());
    instances_.push_back(std::move(instance));
}

void qV_PartSysRndSim::AnchorPosition(SEmitterAnchor& anchor, float& x, float& y) const {
    if (anchor.kind == SEmitterAnchor::Live && anchor.source) {
        // Particles keep their birth order, so serials rise along the list.
        const qV_ParticleArrays& particles = anchor.source->run.particles;
        // lower_bound needs serials in ascending order. If the serial is not found, the particle
        // is gone, and the cached position stays as it was.
        const auto it = std::lower_bound(particles.serial.begin(), particles.serial.end(), anchor.serial);
        if (it != particles.serial.end() && *it == anchor.serial) {
            const auto i = static_cast<size_t>(it - particles.serial.begin());
            anchor.x = particles.x[i];
            anchor.y = particles.y[i];
        }
    }
    // A particle that died leaves its emitter where it was last seen.
    x = anchor.kind == SEmitterAnchor::None ? 0 : anchor.x;
    y = anchor.kind == SEmitterAnchor::None ? 0 : anchor.y;
}

bool qV_PartSysRndSim::InSnapshot(const SEmitter* emitter) const {
    return std::any_of(snapshots_.begin(), snapshots_.end(),
                       [&](const Snapshot& s) { return s.emitter == emitter; });
}

void qV_PartSysRndSim::DestroyInstances(const std::vector<SEmitter*>& doomed) {
    if (doomed.empty()) return;
    auto isDoomed = [&](const SEmitter* e) {
        return std::find(doomed.begin(), doomed.end(), e) != doomed.end();
    };
    // Emitters riding on particles of a doomed one stay where those were.
    for (const auto& instance : instances_)
        if (instance->run.anchor.source && isDoomed(instance->run.anchor.source)) {
            instance->run.anchor.kind = SEmitterAnchor::Fixed;
            instance->run.anchor.source = nullptr;
        }
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                    [&](const std::unique_ptr<SEmitter>& i) { return isDoomed(i.get()); }),
                     instances_.end());
}
