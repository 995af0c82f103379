#pragma once

#include "engine/math/qV_Matrix.h"
#include "engine/particles/qV_MaskSampler.h"
#include "engine/particles/qV_PartSysRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class qV_Object;
class qV_PartSysImpl_Rnd;

// The emitter simulation of one particle system: which emitters run,
// emission, ageing and motion of their particles along the curves, emit
// links that start copies of emitters on particles, the warm-up at load
// and the snapshots every start restores. The emitters' records and the
// system's settings belong to the system that owns it.
class qV_PartSysRndSim {
  public:
    explicit qV_PartSysRndSim(qV_PartSysImpl_Rnd& system) : system_(system) {}
    qV_PartSysRndSim(const qV_PartSysRndSim&) = delete;
    qV_PartSysRndSim& operator=(const qV_PartSysRndSim&) = delete;

    // The enabled level-0 emitters start over from the warmed-up state.
    void Start();
    // total time and the origin go; with clear the particles as well.
    void Stop(bool clear);
    void Update(float dt);
    // Simulates the emitters with a preprocess time ahead in steps of 1/24 s
    // and records what they hold then.
    void WarmUp();
    // Resets every active and pending emitter and empties both lists.
    void Clear();
    // Forgets everything of the emitters about to be replaced.
    void Forget();

    int ParticleCount() const;
    const std::vector<SEmitter*>& Active() const { return active_; }
    const std::vector<std::unique_ptr<SEmitter>>& Instances() const { return instances_; }
    float TotalTime() const { return totalTime_; }

    void ShiftParticles(float dx, float dy);
    // Where new particles of emitters without a parent start from (a free
    // system's world position).
    void SetOrigin(float x, float y) {
        originX_ = x;
        originY_ = y;
    }
    float OriginX() const { return originX_; }
    float OriginY() const { return originY_; }
    // The mask lists let go of their textures.
    void ForgetMasks() { masks_.Clear(); }

  private:
    // Zeroes an emitter's run state and deletes its particles; whether it
    // is active stays.
    void ResetEmitter(SEmitter& emitter);
    void Emit(SEmitter& emitter, float dt);
    // One particle born of an emission step, its random draws in the order
    // the design fixes.
    qV_Particle Birth(const SEmitter& e, float life0, float dir0, float half, float ex, float ey, float sx,
                      float sy, qV_Object* maskObject, const qV_Matrix& maskWorld);
    void UpdateParticles(SEmitter& emitter, float dt);
    // Ages every particle; the dead leave (after their dying links).
    void AgeParticles(SEmitter& emitter, float dt);
    // Motion, size, turn and colour of every particle along its curves.
    void MoveParticles(SEmitter& emitter, float dt);
    // Emit links of particle i (dying: links that start on its death).
    void LinkStep(SEmitter& emitter, size_t i, bool dying);
    void StartInstance(SEmitter& model, SEmitter& source, uint32_t serial, float x, float y);
    // The position an emitter rides on (0, 0 without an anchor).
    void AnchorPosition(SEmitterAnchor& anchor, float& x, float& y) const;
    bool InSnapshot(const SEmitter* emitter) const;
    void DestroyInstances(const std::vector<SEmitter*>& doomed);
    // Births left in this step: the particle limit less the live ones.
    void RefreshBudget();
    // Key visits one particle's update makes at most.
    static size_t ParticleSearchSteps(const SEmitter& emitter);
    void RecordSnapshot(SEmitter& emitter, bool active);
    // Puts every snapshot's particles and counters back into its emitter.
    void RestoreSnapshots();

    struct Snapshot {
        SEmitter* emitter = nullptr;
        bool active = true; // else pending
        qV_ParticleArrays particles;
        float emissionAcc = 0, age = 0, delayAcc = 0;
    };

    qV_PartSysImpl_Rnd& system_;
    std::vector<Snapshot> snapshots_;
    // Emitters being simulated, and those started during this update.
    std::vector<SEmitter*> active_, pending_;
    float originX_ = 0, originY_ = 0; // world position of a free system
    float totalTime_ = 0;
    qV_MaskSampler masks_;
    std::vector<std::unique_ptr<SEmitter>> instances_;
    std::vector<size_t> linkChoices_; // reused by every link step
    std::vector<SEmitter*> doomed_;   // reused by every update
    // Reused by every particle update: which particles live on, their
    // normalised ages, one curve's values and the two speeds.
    std::vector<uint8_t> keep_;
    std::vector<float> q_, curve_, vx_, vy_;
    uint32_t nextSerial_ = 0;
    size_t budget_ = 0;
    bool copyRefusalReported_ = false; // copies the budget refused: logged once
    bool frameCapReported_ = false;    // the per-frame cap reached: logged once
};
