#pragma once

#include "engine/anim/qV_AnimImpl.h"
#include "engine/render/qV_Resource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named sequences ("functions") of frames of one frame texture, each with its
// own frame time, looping and optional cross-fade into the next frame.
class qV_AnimImpl_Frame : public qV_AnimImpl {
  public:
    struct Function {
        std::string name;
        float frameTime = 0; // seconds
        bool loop = false;
        bool alpha = false;
        std::vector<int32_t> frames;
        bool operator==(const Function&) const = default;
    };

    // The parsed file, shared through the resource hub by every animation of
    // the same resource name.
    class qV_FrameAnimRes : public qV_Resource {
      public:
        qV_FrameAnimRes() : qV_Resource("qv_dummyres") {}
        // Made from the document by the animation, never by the hub.
        [[nodiscard]] bool Load(const std::string&) override { return false; }

        std::string frameTexture;
        std::vector<Function> functions;
    };

    using qV_AnimImpl::qV_AnimImpl;
    ~qV_AnimImpl_Frame() override;

    void SetProperties(const qV_DataTable& table) override;
    void GetProperties(qV_DataTable& table) override;
    void SetResource(std::shared_ptr<qV_Resource> resource) override;
    [[nodiscard]] bool LoadBinary(qV_ByteReader&) override { return false; }
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    std::shared_ptr<qV_Texture> GetTexture() const override { return texture_; }
    void Activate() override;
    void Deactivate() override;
    void Update(float dt) override;
    void Render(qV_Render& render, const qV_DrawParams& params) override;
    void Play(const std::string& function, const qV_ScriptHandle& endTrigger) override;
    void Stop() override;
    void SetFrame(int index) override;
    qV_Rect GetBounds() const override;

    int CurrentFrame() const { return currentFrame_; }
    float TimeLeft() const { return timeLeft_; }
    const std::string& TexturePath() const { return texturePath_; }

  private:
    std::shared_ptr<qV_FrameAnimRes> resource_;
    std::vector<Function> functions_;
    std::string texturePath_;
    std::shared_ptr<qV_Texture> texture_;
    int function_ = -1;
    size_t position_ = 0;
    int32_t currentFrame_ = 0;
    float timeLeft_ = 0;
};

// Fills res from a frame animation document; false when the root is not a
// frame "animation".
bool qV_ParseFrameAnimXml(const tinyxml2::XMLDocument& document, qV_AnimImpl_Frame::qV_FrameAnimRes& res);
