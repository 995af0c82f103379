#pragma once

#include "engine/anim/qV_AnimImpl.h"
#include "engine/bus/qV_Listener.h"
#include "engine/scene/qV_Object.h"

#include <map>
#include <memory>
#include <string>

// "anim": a scene object whose content, chosen from its resource files, is a
// frame, complex or flash-style animation.
class qV_Animation : public qV_Object, public qV_ListenerBase {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    qV_Animation();
    ~qV_Animation() override;

    std::string GetTypeName() const override { return "anim"; }
    void ResetDefaults() override;
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    void InitRes() override;
    void FreeRes() override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    std::shared_ptr<qV_Texture> GetTexture() const override;
    void AddToCensus(qV_SceneCensus& census) const override;
    void Update(const qV_FrameTime& frameTime) override;
    void AttachChild(qV_Object* child) override;
    qV_Object* DetachChild(qV_Object* child, bool recursive) override;
    qV_Object* DispatchInputToChildren(const qV_InputEvent& event, qV_Object* hit,
                                       const qV_DrawParams& params) override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;
    void DrawChildren(qV_Render& render, const qV_DrawParams& params) override;
    qV_Matrix GetChildMatrix(qV_Object* child) override;
    void GetChildScale(const qV_Object* child, float& sx, float& sy) const override;
    qV_Rect GetDrawRect() const override;
    void OnMessage(qV_MessageId* id, qV_DataTable* params) override;

    // Play through the script interface: the implementation starts the
    // function, then the linked children are refreshed.
    void PlayFunction(const std::string& function, const qV_ScriptHandle& endTrigger);
    void RebuildLinkedChildren();
    // The cursor manager's starter: an animation cursor plays the named
    // sequence, without an end trigger; other objects are left alone.
    static void StartCursorSequence(qV_Object& object, const std::string& sequence);

    qV_AnimImpl* GetImpl() const { return impl_.get(); }
    const qV_DrawParams& LastDrawParams() const { return lastDrawParams_; }
    // The key under which the resource of resName is shared.
    static std::string CacheKey(const std::string& resName) { return resName + "_qv_animation___"; }

  private:
    bool IsLinked(const qV_Object* child) const;
    // Makes the implementation for a cached resource or for the files.
    void CreateFromCache(const std::shared_ptr<qV_Resource>& cached);
    void CreateFromBinary(const std::string& path);
    void CreateFromXml(const std::string& path);

    std::unique_ptr<qV_AnimImpl> impl_;
    // An implementation replaced while it was running a script (an end
    // trigger that changed "res"): freed once its call has returned.
    std::unique_ptr<qV_AnimImpl> retired_;
    int implCalls_ = 0;
    std::map<std::string, qV_Object*> linked_; // compared, never dereferenced
    qV_DrawParams lastDrawParams_;
};
