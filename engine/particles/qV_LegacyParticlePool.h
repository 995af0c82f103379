#pragma once

#include <cstddef>
#include <vector>

// One particle of the legacy engine; every field is a float.
struct SLegacyParticle {
    float x, y;
    float scale_x, scale_y;
    float angle; // the drawn rotation
    float velocity_x, velocity_y;
    float gravity;
    float scale_speed_x, scale_speed_y;
    float direction;
    float direction_speed;
    float rotation_speed;
    float rotation;
    float age;  // seconds
    float life; // seconds
    float alpha;
    float alpha_speed;
    float alpha_initial;
    float red, red_speed;
    float green, green_speed;
    float blue, blue_speed;
};

// The process-wide store of legacy particles: 64 KiB blocks from the heap,
// cut into records and chained into a free list. Records are taken from and
// returned to its head, so the last freed is the first reused; blocks stay
// for the life of the program, so bursts after warm-up never allocate.
class qV_LegacyParticlePool {
  public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static qV_LegacyParticlePool& Instance();

    static constexpr size_t RecordsPerBlock() { return kBlockBytes / sizeof(Slot); }
    // A record with every field 0.
    SLegacyParticle* Take();
    void Give(SLegacyParticle* particle);

    size_t FreeCount() const { return freeCount_; }
    size_t BlockCount() const { return blocks_.size(); }

  private:
    union Slot {
        SLegacyParticle particle;
        Slot* next;
    };
    qV_LegacyParticlePool() = default;
    void AddBlock();

    Slot* head_ = nullptr;
    size_t freeCount_ = 0;
    std::vector<Slot*> blocks_;
};
