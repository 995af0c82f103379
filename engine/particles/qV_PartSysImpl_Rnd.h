#pragma once

#include "engine/particles/qV_MaskSampler.h"
#include "engine/particles/qV_PartSysImpl.h"
#include "engine/particles/qV_PartSysRecords.h"
#include "engine/render/qV_Render.h"

#include <memory>
#include <string>
#include <vector>

// The emitter particle engine (kind "rnd"): a list of emitters that move
// along animated curves and spawn particles whose properties follow curves
// over their life. Emitters may start other emitters on their particles.
class qV_PartSysImpl_Rnd : public qV_PartSysImpl, public qV_SerializableObjectImpl<qV_PartSysImpl_Rnd> {
  public:
    static constexpr const char* kTypeName = "qV_PartSysImpl_Rnd";
    // What the binary form's 8-bit count can hold; XML files are cut there.
    static constexpr size_t kMaxEmitters = 255;
    // Live particles one system may have, whatever its curves ask for.
    static constexpr size_t kMaxParticles = 20000;
    // Longest warm-up at load, whatever preprocess time a file asks for.
    static constexpr float kMaxWarmUpSeconds = 30;
    // Emitters started by emit links that may exist at once.
    static constexpr size_t kMaxInstances = 1000;
    // Records a byte of the binary form can make at most, charged while
    // the form is read (a point of a few bytes becomes its own allocation).
    static constexpr size_t kBinaryExpansion = 96;
    // Curve-key visits one update may make; emitters beyond wait a frame.
    static constexpr size_t kMaxFrameCurveSteps = 4'000'000;
    static void DeclareFields(qV_FieldDeclarer<qV_PartSysImpl_Rnd>& fields);

    // startOnLoad false: a loaded system waits for Start (complex animations
    // start the systems they embed themselves).
    explicit qV_PartSysImpl_Rnd(qV_ParticleSystem* owner = nullptr, bool startOnLoad = true);

    // A system kept as a parsed record that others copy (a complex
    // animation's embedded system, read once for all its instances): loading
    // it links no emitters, warms nothing up and never starts it.
    static std::unique_ptr<qV_PartSysImpl_Rnd> MakeRecord();
    bool IsRecord() const { return recordOnly_; }
    // Loads a copy of a record's emitters and settings, then finishes the
    // load as a file would (links, warm-up, start on load).
    void LoadRecord(const qV_PartSysImpl_Rnd& record);

    [[nodiscard]] bool LoadBinary(qV_ByteReader& reader) override;
    void LoadXml(const tinyxml2::XMLElement& root) override;
    // Fetches the emitters' textures (and their masks') through the
    // resource hub, names relative to the resource's folder.
    void Activate() override;
    void Deactivate() override;
    // One batch per emitter with a texture, a valid frame and particles;
    // nothing unless playing or paused.
    void Render(qV_Render& render, const qV_DrawParams& params) override;
    // The same with the block of the object the system is drawn inside (a
    // complex animation's owner): its alpha and colours multiply the
    // particles' as well, and its transform follows the system's (for a
    // free system: where it stands).
    void Render(qV_Render& render, const qV_DrawParams& params, const qV_DrawParams& outer);
    // Free systems only: the particles follow the shift at the next draw.
    void OnLocationOffset(float dx, float dy) override;
    // A system whose particles stay where they were born while its source
    // moves (a complex animation's particle-free object): new particles
    // start from (x, y). Before the first update since a start the
    // particles there are carried along (the warmed-up state appears at
    // the source); afterwards only the origin moves.
    void FollowOrigin(float x, float y);
    // Nothing when already playing; otherwise the enabled level-0 emitters
    // start over from the state the warm-up at load recorded.
    void Start() override;
    // Stops; with clear the particles go as well.
    void Stop(bool clear) override;
    void Update(float seconds) override;
    // Live particles of the active emitters.
    int GetParticleCount() const override;
    const std::vector<SEmitter*>& ActiveEmitters() const { return active_; }

    void OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) override;
    void OnLoadEnd() override;

    // A system embedded in another binary resource resolves its texture ids
    // through that resource's table (not owned; reached only while
    // LoadBinary runs) unless it carries a table of its own.
    void UseResourceGroup(const qV_SerializableResObjectGroup* group) { outerGroup_ = group; }

    // The emitter a link starts: by id, or by name when the link has none.
    SEmitter* FindTarget(const SEmitterLink& link) const;
    // Whether the version is above major.minor (files without one are 0.0).
    bool VersionAbove(int major, int minor) const {
        return versionMajor > major || (versionMajor == major && versionMinor > minor);
    }

    std::string name;
    std::string versionText;
    int versionMajor = 0;
    int versionMinor = 0;
    bool free = false; // particles live in world space
    std::unique_ptr<qV_SerializableResObjectGroup> resources;
    std::vector<std::unique_ptr<SEmitter>> emitters;
    // Given to particles at birth; a complex animation changes them around
    // the update of a system it embeds.
    float particleScaleX = 1, particleScaleY = 1;
    // The folder texture names are relative to when the system has no
    // object of its own (one embedded in a complex animation takes the
    // animation's).
    std::string textureFolder;

  private:
    void ParseVersion();
    // The resource name for log lines (the file's own name when embedded).
    std::string Describe() const;
    // Key visits one particle's update makes at most.
    static size_t ParticleSearchSteps(const SEmitter& emitter);
    // After loading: every emitter targeted by a link of a level-0 emitter
    // records that emitter as its parent; the load-time group pointers go.
    void LinkEmitters();
    void FinishLoad();
    // Zeroes an emitter's run state and deletes its particles; whether it
    // is active stays.
    void ResetEmitter(SEmitter& emitter);
    // Resets every active and pending emitter and empties both lists.
    void Clear();
    void Emit(SEmitter& emitter, float dt);
    void UpdateParticles(SEmitter& emitter, float dt);
    void ShiftParticles(float dx, float dy);
    // Emit links of one particle (dying: links that start on its death).
    void LinkStep(SEmitter& emitter, qV_Particle& particle, bool dying);
    void StartInstance(SEmitter& model, SEmitter& source, const qV_Particle& particle);
    // The position an emitter rides on (0, 0 without an anchor).
    void AnchorPosition(SEmitterAnchor& anchor, float& x, float& y) const;
    bool InSnapshot(const SEmitter* emitter) const;
    void DestroyInstances(const std::vector<SEmitter*>& doomed);
    // Births left in this step: the particle limit less the live ones.
    void RefreshBudget();
    // Simulates the emitters with a preprocess time ahead in steps of 1/24 s
    // and records what they hold then.
    void WarmUp();
    void RecordSnapshot(SEmitter& emitter, bool active);
    // Puts every snapshot's particles and counters back into its emitter.
    void RestoreSnapshots();

    struct Snapshot {
        SEmitter* emitter = nullptr;
        bool active = true; // else pending
        std::vector<qV_Particle> particles;
        float emissionAcc = 0, age = 0, delayAcc = 0;
    };
    std::vector<Snapshot> snapshots_;

    bool startOnLoad_;
    bool recordOnly_ = false;
    const qV_SerializableResObjectGroup* outerGroup_ = nullptr;
    // Emitters being simulated, and those started during this update.
    std::vector<SEmitter*> active_, pending_;
    float originX_ = 0, originY_ = 0; // world position of a free system
    bool originInitialised_ = false;
    float totalTime_ = 0;
    float pendingOffsetX_ = 0, pendingOffsetY_ = 0;
    bool pendingOffset_ = false;
    std::vector<qV_Vertex> corners_; // four per drawn particle, reused from frame to frame
    qV_MaskSampler masks_;
    std::vector<std::unique_ptr<SEmitter>> instances_;
    std::vector<size_t> linkChoices_; // reused by every link step
    std::vector<SEmitter*> doomed_;   // reused by every update
    uint32_t nextSerial_ = 0;
    size_t budget_ = 0;
    qV_ContentShare recordShare_;      // the loaded emitters' records
    bool copyRefusalReported_ = false; // copies the budget refused: logged once
    bool frameCapReported_ = false;    // the per-frame cap reached: logged once
};
