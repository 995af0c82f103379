#include "engine/particles/qV_LegacyParticlePool.h"

#include <new>

qV_LegacyParticlePool& qV_LegacyParticlePool::Instance() {
    // Never destroyed: engines held by static objects may still return
    // particles while the program exits. The blocks stay reachable from here.
    static qV_LegacyParticlePool* pool = new qV_LegacyParticlePool();
    return *pool;
}

void qV_LegacyParticlePool::AddBlock() {
    static_assert(RecordsPerBlock() > 0);
    Slot* block = static_cast<Slot*>(::operator new(kBlockBytes));
    blocks_.push_back(block);
    // Chained so the block's first record is handed out first.
    for (size_t i = RecordsPerBlock(); i-- > 0;) {
        block[i].next = head_;
        head_ = &block[i];
    }
    freeCount_ += RecordsPerBlock();
}

SLegacyParticle* qV_LegacyParticlePool::Take() {
    if (!head_) AddBlock();
    Slot* slot = head_;
    head_ = slot->next;
    --freeCount_;
    return new (&slot->particle) SLegacyParticle{};
}

void qV_LegacyParticlePool::Give(SLegacyParticle* particle) {
    if (!particle) return;
    Slot* slot = reinterpret_cast<Slot*>(particle);
    slot->next = head_;
    head_ = slot;
    ++freeCount_;
}
