#pragma once

#include "engine/anim/qV_AnimImpl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One picture of a flash-style animation.
struct SFlashObject {
    std::shared_ptr<qV_Texture> texture; // only while active
    std::string path;
    std::string type; // "texture" or "frametexture"
    float width = 0, height = 0;
    std::string id;                // attachment name
    qV_Object* attached = nullptr; // a child of the owner, not owned
};

// One picture in one frame: its complete draw state.
struct SFlashState {
    qV_DrawParams params;
    int32_t object = 0;
};

// The parsed contents of a flash-style animation file.
struct SFlashAnimData {
    int32_t loop = 0;
    int32_t loopFrame = 0;
    float frameDuration = 0;
    qV_DrawParams root;
    std::vector<SFlashObject> objects;
    std::vector<std::vector<SFlashState>> frames;
};

// Fills data from a document (folder is prepended to every picture path);
// false without an "animation" root.
bool qV_ParseFlashAnimXml(const tinyxml2::XMLDocument& document, const std::string& folder,
                          SFlashAnimData& data);

// Pictures placed by full per-frame transforms at a fixed rate; children of
// the owner can ride on a picture.
class qV_AnimImpl_Flash : public qV_AnimImpl {
  public:
    using qV_AnimImpl::qV_AnimImpl;
    ~qV_AnimImpl_Flash() override;

    void SetProperties(const qV_DataTable& table) override;
    void GetProperties(qV_DataTable& table) override;
    [[nodiscard]] bool LoadBinary(qV_ByteReader&) override { return false; }
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    void Activate() override;
    void Deactivate() override;
    void Update(float dt) override;
    void Render(qV_Render& render, const qV_DrawParams& params) override;
    void Play(const std::string& function, const qV_ScriptHandle& endTrigger) override;
    void AttachChildToObj(const std::string& child, const std::string& target) override;
    void OnChildRemoved(const qV_Object* child) override;

    int32_t CurrentFrame() const { return currentFrame_; }
    float TimeLeft() const { return timeLeft_; }
    const SFlashAnimData& Data() const { return data_; }

  private:
    void MoveAttachedObjects();

    SFlashAnimData data_;
    float timeLeft_ = 0;
    int32_t currentFrame_ = 0;
};
