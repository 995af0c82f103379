// Emit links: particles that start copies ("instances") of other emitters,
// which ride on the particle or start where it was.
#include "engine/math/qV_Random.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <algorithm>

void qV_PartSysImpl_Rnd::LinkStep(SEmitter& e, qV_Particle& p, bool dying) {
    if (p.linked) {
        // A linked particle only restarts its emitter every period.
        if (!dying && p.age < p.life && p.linkPeriod != 0 && p.linkTarget &&
            p.nextLinkTime + p.linkPeriod <= p.age) {
            p.nextLinkTime += p.linkPeriod;
            StartInstance(*p.linkTarget, e, p);
        }
        return;
    }
    linkChoices_.clear();
    for (size_t i = 0; i < e.links.size() && i < e.run.linkCounts.size(); ++i) {
        const SEmitterLink& link = *e.links[i];
        if (link.startupMode != (dying ? 1 : 0) || e.run.linkCounts[i].pending <= 0) continue;
        if (!dying && !(link.startTime * p.life <= p.age)) continue;
        linkChoices_.push_back(i);
    }
    if (linkChoices_.empty()) return;
    size_t choice = 0;
    if (linkChoices_.size() > 1)
        choice = static_cast<size_t>(static_cast<float>(linkChoices_.size() - 1) *
                                         static_cast<float>(qV_RandomBelow(10000)) / 10000 +
                                     0.5f);
    const size_t index = linkChoices_[std::min(choice, linkChoices_.size() - 1)];
    const SEmitterLink& link = *e.links[index];
    SEmitter* target = FindTarget(link);
    if (!target || !target->playing) return;
    p.linked = true;
    if (link.startupMode == 0) {
        p.nextLinkTime = link.startTime * p.life;
        p.linkPeriod = link.periodTime * p.life;
        p.linkTarget = target;
    }
    StartInstance(*target, e, p);
    e.run.linkCounts[index].pending -= 1;
    e.run.linkCounts[index].started += 1;
}

void qV_PartSysImpl_Rnd::StartInstance(SEmitter& model, SEmitter& source, const qV_Particle& p) {
    if (instances_.size() >= kMaxInstances) return;
    // Every copy carries its model's curves: large curves copied a thousand
    // times would take gigabytes, so copies are charged like the records.
    const size_t bytes = model.RecordBytes();
    qV_ContentShare share;
    if (copyRefusalReported_) {
        if (!qV_ContentBudget::HasRoom(bytes)) return;
        share = qV_ContentShare(bytes);
    } else if (!share.Grow(bytes, "emitter copies of particle system " + Describe())) {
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
    run.linkCounts.assign(instance->links.size(), SEmitterRun::LinkCount{});
    if (model.posMode == 1)
        run.anchor = {SEmitterAnchor::Live, &source, p.serial, p.x, p.y};
    else if (model.posMode == 0)
        run.anchor = {SEmitterAnchor::Fixed, nullptr, 0, p.x, p.y};
    run.active = model.playing;
    pending_.push_back(instance.get());
    instances_.push_back(std::move(instance));
}

void qV_PartSysImpl_Rnd::AnchorPosition(SEmitterAnchor& anchor, float& x, float& y) const {
    if (anchor.kind == SEmitterAnchor::Live && anchor.source) {
        // Particles keep their birth order, so serials rise along the list.
        const auto& particles = anchor.source->run.particles;
        auto it = std::lower_bound(particles.begin(), particles.end(), anchor.serial,
                                   [](const qV_Particle& q, uint32_t serial) { return q.serial < serial; });
        if (it != particles.end() && it->serial == anchor.serial) {
            anchor.x = it->x;
            anchor.y = it->y;
        }
    }
    // A particle that died leaves its emitter where it was last seen.
    x = anchor.kind == SEmitterAnchor::None ? 0 : anchor.x;
    y = anchor.kind == SEmitterAnchor::None ? 0 : anchor.y;
}

bool qV_PartSysImpl_Rnd::InSnapshot(const SEmitter* emitter) const {
    return std::any_of(snapshots_.begin(), snapshots_.end(),
                       [&](const Snapshot& s) { return s.emitter == emitter; });
}

void qV_PartSysImpl_Rnd::DestroyInstances(const std::vector<SEmitter*>& doomed) {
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
