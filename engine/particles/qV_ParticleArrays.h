#pragma once
// The live particles of one emitter as columns: each property in an array
// of its own, so the update walks only the arrays a step needs and the
// drawing reads positions, sizes, angles and colours packed together.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class SEmitter;

// Random offsets fixed at a particle's birth.
struct qV_ParticleOffsets {
    float speedX = 0, speedY = 0, accX = 0, accY = 0, gravity = 0, torsion = 0;
    float scaleX = 0, scaleY = 0, angle = 0, rotateSpeed = 0;
    float alpha = 0, red = 0, green = 0, blue = 0;
    bool operator==(const qV_ParticleOffsets&) const = default;
};

// What a particle keeps from its birth: its offsets and the system's particle
// scale factors then. Read together by every update.
struct qV_ParticleBirth {
    qV_ParticleOffsets offset;
    float factorX = 1, factorY = 1;
};

// Emit links: a linked particle has started an emitter (and may restart it
// every period).
struct qV_ParticleLink {
    bool linked = false;
    float nextLinkTime = 0, linkPeriod = 0;
    SEmitter* target = nullptr;
};

// One particle as a whole: what a birth makes, what a snapshot or a test
// reads. The simulation keeps particles in qV_ParticleArrays.
struct qV_Particle {
    float age = 0, life = 0;
    float direction = 0; // angle of its velocity
    float gravitySpeed = 0;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float angle = 0, rotation = 0;
    float speedAccX = 0, speedAccY = 0; // integrated acceleration
    float alpha = 1, red = 1, green = 1, blue = 1;
    qV_ParticleOffsets offset;
    // The system's particle scale factors at birth.
    float factorX = 1, factorY = 1;
    bool linked = false;
    float nextLinkTime = 0, linkPeriod = 0;
    SEmitter* linkTarget = nullptr;
    // Unique within the system, rising in birth order: emitters riding on a
    // particle find it again by this number.
    uint32_t serial = 0;
    bool operator==(const qV_Particle&) const = default;
};

// In birth order; deaths keep the order of the others.
class qV_ParticleArrays {
  public:
    std::vector<float> age, life;
    std::vector<float> direction, gravitySpeed;
    std::vector<float> x, y;
    std::vector<float> scaleX, scaleY, angle, rotation;
    std::vector<float> speedAccX, speedAccY;
    std::vector<float> alpha, red, green, blue;
    std::vector<qV_ParticleBirth> birth;
    std::vector<qV_ParticleLink> link;
    std::vector<uint32_t> serial;

    size_t size() const { return age.size(); }
    bool empty() const { return age.empty(); }
    // Capacity stays for the next particles.
    void clear();
    void push_back(const qV_Particle& p);
    // A copy of particle i.
    qV_Particle operator[](size_t i) const;
    qV_Particle front() const { return (*this)[0]; }
    // Keeps the particles whose flag is non-zero, in order (keep has one
    // flag per particle).
    void KeepFlagged(const std::vector<uint8_t>& keep);
    void Shift(float dx, float dy);

    // Reading the particles one by one, as copies.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = qV_Particle;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = qV_Particle;
        const_iterator(const qV_ParticleArrays* arrays, size_t index) : arrays_(arrays), index_(index) {}
        qV_Particle operator*() const { return (*arrays_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

      private:
        const qV_ParticleArrays* arrays_;
        size_t index_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

  private:
    struct Run {
        size_t first, count;
    };
    std::vector<Run> runs_; // reused by KeepFlagged

    // Calls f on every column.
    template <class F> void ForEachColumn(F&& f) {
        f(age), f(life), f(direction), f(gravitySpeed), f(x), f(y), f(scaleX), f(scaleY), f(angle),
            f(rotation);
        f(speedAccX), f(speedAccY), f(alpha), f(red), f(green), f(blue), f(birth), f(link), f(serial);
    }
};
