#pragma once

#include "engine/data/qV_Data.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/scene/qV_Object.h"

#include <memory>
#include <string>

class qV_Animation;
class qV_ByteReader;
class qV_Render;
class qV_Resource;
class qV_Texture;
struct qV_InputEvent;

namespace tinyxml2 {
class XMLDocument;
}

// One kind of animation content behind an "anim" object, with the playback
// state every kind shares.
class qV_AnimImpl {
  public:
    explicit qV_AnimImpl(qV_Animation* ownerObject) : owner(ownerObject) {}
    virtual ~qV_AnimImpl() = default;
    qV_AnimImpl(const qV_AnimImpl&) = delete;
    qV_AnimImpl& operator=(const qV_AnimImpl&) = delete;

    virtual void SetProperties(const qV_DataTable& table);
    virtual void GetProperties(qV_DataTable& table);
    // Asked for in addition when every property is read.
    virtual void GetFullProperties(qV_DataTable& /*table*/) {}
    virtual void SetResource(std::shared_ptr<qV_Resource> resource);
    [[nodiscard]] virtual bool LoadBinary(qV_ByteReader& reader) = 0;
    virtual void LoadXml(const tinyxml2::XMLDocument& document) = 0;
    virtual std::shared_ptr<qV_Texture> GetTexture() const { return nullptr; }
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void Update(float dt) = 0;
    virtual qV_Object* HitTest(const qV_InputEvent& event, qV_Object* hit, const qV_DrawParams& params);
    virtual void Render(qV_Render& render, const qV_DrawParams& params) = 0;
    virtual void Play(const std::string& function, const qV_ScriptHandle& endTrigger);
    virtual void Stop() { playing = false; }
    virtual bool SetPaused(bool paused);
    virtual bool IsPlaying() const { return playing; }
    virtual void SetFrame(int /*index*/) {}
    virtual void AttachChildToObj(const std::string& /*child*/, const std::string& /*target*/) {}
    virtual void LinkChild(const std::string& /*name*/, qV_Object* /*object*/) {}
    virtual void UnlinkChild(const std::string& /*name*/) {}
    virtual qV_Rect GetBounds() const { return {}; }
    virtual bool GetObjectTransform(const std::string& /*name*/, qV_Matrix& /*out*/) const { return false; }
    virtual bool GetChildTransform(const qV_Object* /*child*/, qV_Matrix& /*out*/) const { return false; }
    virtual bool GetChildScale(const qV_Object* /*child*/, float& /*sx*/, float& /*sy*/) const {
        return false;
    }
    virtual void OnLocationOffset(float /*dx*/, float /*dy*/) {}
    virtual void OnAnimFuncChanged(const std::string& /*oldName*/, const std::string& /*newName*/) {}
    // A child of the owner is leaving it (detached or destroyed): forget it.
    virtual void OnChildRemoved(const qV_Object* /*child*/) {}

    // Calls the end trigger with the owner's name as sender.
    void CallEndTrigger();

    qV_Animation* owner; // not owned
    bool playing = false;
    qV_ScriptHandle endTrigger;
    std::string animFunc;
};
