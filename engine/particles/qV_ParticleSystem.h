#pragma once

#include "engine/bus/qV_Listener.h"
#include "engine/particles/qV_PartSysImpl.h"
#include "engine/scene/qV_Object.h"

#include <memory>
#include <string>

// "partsys": a scene object whose content, read from its resource files
// (name + ".prst", else name + ".xml"), is one particle engine.
namespace tinyxml2 {
class XMLElement;
} // namespace tinyxml2

class qV_ParticleSystem : public qV_Object, public qV_ListenerBase {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    qV_ParticleSystem();
    ~qV_ParticleSystem() override;

    std::string GetTypeName() const override { return "partsys"; }
    void ResetDefaults() override;
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    void InitRes() override;
    void FreeRes() override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    void AddToCensus(qV_SceneCensus& census) const override;
    void Update(const qV_FrameTime& frameTime) override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;
    void OnMessage(qV_MessageId* id, qV_DataTable* params) override;

    qV_PartSysImpl* GetImpl() const { return impl_.get(); }
    // Hands the object an engine made elsewhere (a system embedded in
    // another resource); the previous one is destroyed.
    void SetImpl(std::unique_ptr<qV_PartSysImpl> engine);
    const qV_DrawParams& LastDrawParams() const { return lastDrawParams_; }

    // What makes an emitter file show nothing or show it the old way, as
    // developer warnings naming the line (the loader's check, and qvtool's).
    static void CheckEmitterXml(const std::string& path, const tinyxml2::XMLElement& root);

  private:
    // Step 2 of loading; false when the ".prst" file could not be read, so
    // the ".xml" file is tried instead.
    bool LoadFromBinary(const std::string& path);
    void LoadFromXml(const std::string& path);

    std::unique_ptr<qV_PartSysImpl> impl_;
    qV_DrawParams lastDrawParams_;
};
