#pragma once

#include "engine/particles/qV_PartSysImpl.h"
#include "engine/particles/qV_PartSysRecords.h"
#include "engine/particles/qV_PartSysRndDraw.h"
#include "engine/particles/qV_PartSysRndLoader.h"
#include "engine/particles/qV_PartSysRndSim.h"
#include "engine/render/qV_Render.h"

#include <memory>
#include <string>
#include <vector>

// The emitter particle engine (kind "rnd"): a list of emitters that move
// along animated curves and spawn particles whose properties follow curves
// over their life. Emitters may start other emitters on their particles.
// It holds the file's records and wires the three parts that work on them:
// the loader (qV_PartSysRndLoader), the simulation (qV_PartSysRndSim) and
// the drawing (qV_PartSysRndDraw).
class qV_PartSysImpl_Rnd : public qV_PartSysImpl,
                           public qV_PartSysRndRecords,
                           public qV_SerializableObjectImpl<qV_PartSysImpl_Rnd> {
  public:
    static constexpr const char* kTypeName = "qV_PartSysImpl_Rnd";
    static constexpr size_t kMaxEmitters = qV_PartSysRndLoader::kMaxEmitters;
    // Live particles one system may have, whatever its curves ask for.
    static constexpr size_t kMaxParticles = 20000;
    // Longest warm-up at load, whatever preprocess time a file asks for.
    static constexpr float kMaxWarmUpSeconds = 30;
    // Emitters started by emit links that may exist at once.
    static constexpr size_t kMaxInstances = 1000;
    // Records a byte of the binary form can make at most, charged while
    // the form is read (a point of a few bytes becomes its own allocation).
    static constexpr size_t kBinaryExpansion = 96;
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
    const std::vector<SEmitter*>& ActiveEmitters() const { return sim_.Active(); }

    void OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) override;
    void OnLoadEnd() override;

    // A system embedded in another binary resource resolves its texture ids
    // through that resource's table (not owned; reached only while
    // LoadBinary runs) unless it carries a table of its own.
    void UseResourceGroup(const qV_SerializableResObjectGroup* group) { outerGroup_ = group; }

    // The resource name for log lines (the file's own name when embedded).
    std::string Describe() const;

    // Given to particles at birth; a complex animation changes them around
    // the update of a system it embeds.
    float particleScaleX = 1, particleScaleY = 1;
    // The folder texture names are relative to when the system has no
    // object of its own (one embedded in a complex animation takes the
    // animation's).
    std::string textureFolder;

  private:
    // Charges the records, links the emitters, warms up and starts.
    void FinishLoad();
    // Before the emitters are replaced: nothing of the old ones stays.
    void Forget();

    qV_PartSysRndSim sim_{*this};
    qV_PartSysRndDraw draw_;
    bool startOnLoad_;
    bool recordOnly_ = false;
    const qV_SerializableResObjectGroup* outerGroup_ = nullptr;
    bool originInitialised_ = false; // a free system's first draw since a start or stop
    float pendingOffsetX_ = 0, pendingOffsetY_ = 0;
    bool pendingOffset_ = false;
    qV_ContentShare recordShare_; // the loaded emitters' records
};
