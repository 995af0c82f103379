#pragma once

#include "engine/particles/qV_PartSysImpl.h"
#include "engine/particles/qV_PartSysRecords.h"

#include <memory>
#include <string>
#include <vector>

// The emitter particle engine (kind "rnd"): a list of emitters that move
// along animated curves and spawn particles whose properties follow curves
// over their life. Emitters may start other emitters on their particles.
class qV_PartSysImpl_Rnd : public qV_PartSysImpl, public qV_SerializableObjectImpl<qV_PartSysImpl_Rnd> {
  public:
    static constexpr const char* kTypeName = "qV_PartSysImpl_Rnd";
    static void DeclareFields(qV_FieldDeclarer<qV_PartSysImpl_Rnd>& fields);

    // startOnLoad false: a loaded system waits for Start (complex animations
    // start the systems they embed themselves).
    explicit qV_PartSysImpl_Rnd(qV_ParticleSystem* owner = nullptr, bool startOnLoad = true);

    [[nodiscard]] bool LoadBinary(qV_ByteReader& reader) override;
    void LoadXml(const tinyxml2::XMLElement& root) override;
    // Textures, simulation and drawing arrive with the emitter simulation;
    // until then a loaded system keeps its records and its playback flags.
    void Activate() override {}
    void Deactivate() override {}
    void Update(float /*seconds*/) override {}
    void Render(qV_Render& /*render*/, const qV_DrawParams& /*params*/) override {}
    int GetParticleCount() const override { return 0; }

    void OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) override;
    void OnLoadEnd() override;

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

  private:
    void ParseVersion();
    // After loading: every emitter targeted by a link of a level-0 emitter
    // records that emitter as its parent; the load-time group pointers go.
    void LinkEmitters();
    void FinishLoad();

    bool startOnLoad_;
};
