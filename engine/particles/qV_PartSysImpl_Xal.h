#pragma once

#include "engine/particles/qV_LegacyParticlePool.h"
#include "engine/particles/qV_MaskSampler.h"
#include "engine/particles/qV_PartSysImpl.h"
#include "engine/render/qV_Render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_Texture;

// One emitter of the legacy engine: its run state, then its settings as the
// file gives them (times in seconds, angles in radians, colours 0..1).
struct SLegacyEmitter {
    std::vector<SLegacyParticle*> particles; // from the pool; returned to it
    std::shared_ptr<qV_Texture> texture;     // only while active
    float burstTimer = 0;                    // seconds until the next burst
    int32_t burstsLeft = -1;                 // negative: unlimited; 0: finished

    float lifetime = 0, lifetime_delta = 0;
    float delay = 0, delay_delta = 0;
    float delay_init = 0;
    float born_count = 0, born_count_delta = 0;
    int32_t gflag = 0;
    int32_t course = 0;
    bool free = false;
    float pos_x = 0, pos_y = 0, pos_x_delta = 0, pos_y_delta = 0;
    float speed_x = 0, speed_y = 0, speed_x_delta = 0, speed_y_delta = 0;
    float speed_xf = 0, speed_yf = 0;
    float grav = 0, gravf = 0;
    float grotate = 0, grotate_delta = 0;
    float grotate_speed = 0, grotate_speed_delta = 0;
    float grotatef = 0;
    int32_t scale_mode = 0;
    float scale_x = 0, scale_y = 0, scale_x_delta = 0, scale_y_delta = 0;
    float scale_x_speed = 0, scale_y_speed = 0, scale_x_speed_delta = 0, scale_y_speed_delta = 0;
    float scale_xf = 0, scale_yf = 0;
    float rotate = 0, rotate_delta = 0;
    float rotate_speed = 0, rotate_speed_delta = 0;
    float rotatef = 0;
    float alpha = 0, alpha_delta = 0;
    float alpha_speed = 0, alpha_speed_delta = 0;
    float alpha_peak = 0;
    int32_t alpha_mode = 0;
    float color_r = 0, color_r_delta = 0, color_r_speed = 0, color_r_speed_delta = 0;
    float color_g = 0, color_g_delta = 0, color_g_speed = 0, color_g_speed_delta = 0;
    float color_b = 0, color_b_delta = 0, color_b_speed = 0, color_b_speed_delta = 0;
    int32_t preproc = 0;
    int32_t autooff = -1;
    int32_t blend = 0;
    std::string res;

    // How a float attribute's value is turned into its setting.
    enum class Unit { Plain, Time, Angle, Colour };
    struct FloatAttribute {
        const char* name;
        float SLegacyEmitter::*member;
        Unit unit;
    };
    // Every float attribute of an "emit" element, in the file's order.
    static const std::vector<FloatAttribute>& FloatAttributes();
    static float Convert(float value, Unit unit);
};

// The legacy particle engine (kind "xal"): emitters fire bursts of particles
// at random intervals; particles move by per-frame steps scaled to the time
// step. Live particles keep moving and are drawn after playing ends.
class qV_PartSysImpl_Xal : public qV_PartSysImpl {
  public:
    // Live particles one system may have, however large its burst counts
    // and however many emitters it lists.
    static constexpr size_t kMaxParticles = 20000;
    // Births of one update at most: particles that die as they are born
    // would otherwise make a warm-up step as long as the counts ask.
    static constexpr size_t kMaxBirthsPerUpdate = 2000;
    // Warm-up steps at most, whatever "preproc" asks for.
    static constexpr int32_t kMaxPreproc = 600;
    // Tries at finding an opaque pixel of the mask by chance; after them a
    // particle takes one from the mask's list of opaque pixels.
    static constexpr int kMaskTries = 1000;
    // A warm-up step and a frame of the file's time unit, in seconds.
    static constexpr float kPreprocStep = 0.17f;
    static constexpr float kFrameSeconds = 0.01667f;

    explicit qV_PartSysImpl_Xal(qV_ParticleSystem* owner = nullptr);
    ~qV_PartSysImpl_Xal() override;

    // There is no binary form.
    [[nodiscard]] bool LoadBinary(qV_ByteReader& reader) override;
    // Reads every "emit" child, then starts.
    void LoadXml(const tinyxml2::XMLElement& root) override;
    void Activate() override;
    void Deactivate() override;
    void Update(float seconds) override;
    void Render(qV_Render& render, const qV_DrawParams& params) override;
    // Nothing when already playing; otherwise every emitter starts over
    // without particles, then the first emitter's warm-up runs.
    void Start() override;
    // With clear the particles go; without, they live out their lives.
    void Stop(bool clear) override;
    int GetParticleCount() const override;

    const std::vector<std::unique_ptr<SLegacyEmitter>>& Emitters() const { return emitters_; }
    // Reads one "emit" element (absent attributes read as 0, the optional
    // ones as their defaults).
    static void ReadEmitter(const tinyxml2::XMLElement& element, SLegacyEmitter& out);

  private:
    void Burst(SLegacyEmitter& emitter);
    void Bear(SLegacyEmitter& emitter, qV_Object* mask);
    // A point on an opaque pixel of the mask object, in the system's space;
    // left at (0, 0) when the mask has no image or no opaque pixel.
    void MaskOffset(qV_Object& mask, float& ox, float& oy);
    void Move(SLegacyEmitter& emitter, float dt);
    void ReleaseParticles(SLegacyEmitter& emitter);

    std::vector<std::unique_ptr<SLegacyEmitter>> emitters_;
    qV_VertexList scratch_; // one emitter's quads, reused every frame
    qV_MaskSampler masks_;
    size_t live_ = 0;       // particles of all emitters
    size_t birthsLeft_ = 0; // in this update
};
