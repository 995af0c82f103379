#pragma once

#include "engine/anim/qV_AnimImpl.h"
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/render/qV_Render.h"
#include "engine/text/qV_Text.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One played copy of a resource object: the resource record it plays and
// its run state, rebuilt from the record at every evaluation.
struct qV_ComplexInstance {
    const SAnimObject* source = nullptr; // in the shared resource, which outlives the instance
    qV_DrawParams base, current;
    float offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1, angle = 0;
    bool animated = false;
    bool particlesActive = false;
    int32_t particleFrameIndex = 0;
    // Replaced by the grid and crop tracks; reused across evaluations.
    std::vector<SVertex> grid;
    bool gridAnimated = false;
    SCropRect crop;
    bool cropAnimated = false;
    std::shared_ptr<qV_Texture> texture;           // only while active
    std::unique_ptr<qV_Text> text;                 // objects with text settings
    std::unique_ptr<qV_PartSysImpl_Rnd> particles; // objects with a particle system
    std::string resName;                           // the resource's, or a script's override
    int32_t resNumber = -1;                        // a script's "||n" override: the frame shown
    qV_Object* linked = nullptr;                   // a child of the owner drawn in this object's place
    std::vector<qV_ComplexInstance> children;
};

// A small scene played from a complex animation resource: the functions
// animate channels of the objects with keyed tracks.
class qV_AnimImpl_Complex : public qV_AnimImpl {
  public:
    using qV_ComplexAnimRes = ::qV_ComplexAnimRes;

    using qV_AnimImpl::qV_AnimImpl;
    ~qV_AnimImpl_Complex() override;

    void SetProperties(const qV_DataTable& table) override;
    void GetProperties(qV_DataTable& table) override;
    void SetResource(std::shared_ptr<qV_Resource> resource) override;
    [[nodiscard]] bool LoadBinary(qV_ByteReader& reader) override;
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    void Activate() override;
    void Deactivate() override;
    void Update(float dt) override;
    void Render(qV_Render& render, const qV_DrawParams& params) override;
    void Play(const std::string& function, const qV_ScriptHandle& endTrigger) override;
    void Stop() override;
    void OnAnimFuncChanged(const std::string& oldName, const std::string& newName) override;
    bool SetPaused(bool paused) override;
    void OnLocationOffset(float dx, float dy) override;
    bool GetObjectTransform(const std::string& tag, qV_Matrix& out) const override;
    bool GetChildTransform(const qV_Object* child, qV_Matrix& out) const override;
    bool GetChildScale(const qV_Object* child, float& sx, float& sy) const override;
    qV_Object* HitTest(const qV_InputEvent& event, qV_Object* hit, const qV_DrawParams& params) override;
    void LinkChild(const std::string& name, qV_Object* object) override;
    void UnlinkChild(const std::string& name) override;
    void OnChildRemoved(const qV_Object* child) override;
    // The current value of every tag of the resource and the function names.
    void GetFullProperties(qV_DataTable& table) override;

    const std::shared_ptr<qV_ComplexAnimRes>& Resource() const { return resource_; }
    float CurrentTime() const { return time_; }
    const SFunction& CurrentFunction() const { return function_; }
    size_t PreloadedCount() const { return preloaded_.size(); }
    const std::vector<qV_ComplexInstance>& Instances() const { return instances_; }
    const qV_ComplexInstance* FindInstance(uint16_t objectId) const;

  private:
    // Takes a freshly loaded resource into the hub and plays it.
    void Adopt(std::shared_ptr<qV_ComplexAnimRes> res);
    void Instantiate(const std::string& name);
    void RegisterInstance(qV_ComplexInstance& instance);
    void AcquireResources(qV_ComplexInstance& instance);
    // Names not starting with "assets" are relative to the animation's folder.
    std::string TexturePath(const std::string& name) const;
    void ResetLoopOffsets();
    void Evaluate(float dt);
    void EvaluateTrack(SAnimLine& track, qV_ComplexInstance& instance, bool& finished);
    void UpdateInstance(qV_ComplexInstance& o, const qV_DrawParams& parent, bool hasParent,
                        const qV_DrawParams& parentBase, float dt);
    // The instance a linked child stands in for; null when it is not linked.
    const qV_ComplexInstance* LinkedInstance(const qV_Object* child) const;
    qV_Object* HitTestInstance(const qV_ComplexInstance& o, const qV_InputEvent& event, qV_Object* hit,
                               const qV_DrawParams& params);
    void DrawInstance(qV_Render& render, const qV_ComplexInstance& o, const qV_DrawParams& p);
    void DrawPicture(qV_Render& render, const qV_ComplexInstance& o, const qV_DrawParams& state);
    // Fills the scratch list with the deformed grid; false when the object
    // has no grid to draw.
    bool BuildGrid(const qV_ComplexInstance& o, const qV_DrawParams& state, const qV_Rect& frame,
                   const qV_Rect& uv);
    void AddVertex(const qV_DrawParams& state, float px, float py, float u, float v);
    // Tag overrides set through properties.
    void SetOverride(const std::string& key, const qV_DataTable& table);
    void ApplyValueOverride(const std::string& name, float value);
    void ApplyTextOverride(const std::string& tag, const std::string& text);
    void ApplyObjectOverrides(qV_ComplexInstance& instance);
    // Nested particle systems: the stop rule (an object, its descendants)
    // and starting them again.
    void StopParticles(qV_ComplexInstance& o, bool clear, bool sub, bool atEnd, bool parentSubOnce);
    void StartParticles(qV_ComplexInstance& o);
    void DrawParticles(qV_Render& render, const qV_ComplexInstance& o, const qV_DrawParams& p);

    std::shared_ptr<qV_ComplexAnimRes> resource_;
    bool calcType_ = false;
    bool hasFunction_ = false;
    SFunction function_;                                      // a private copy of the function being played
    qV_ContentShare playShare_;                               // that copy and the instances made for it
    std::unordered_map<const SAnimLine*, float> loopOffsets_; // by track, looked up every frame
    std::vector<qV_ComplexInstance> instances_;
    std::map<uint16_t, qV_ComplexInstance*> instanceMap_;
    float time_ = 0;
    bool active_ = false;
    qV_VertexList scratch_;
    std::map<std::string, float> valueOverrides_, blurOverrides_;
    std::map<std::string, std::string> textOverrides_, resourceOverrides_;
    std::map<std::string, int32_t> resourceNumberOverrides_;
    std::map<std::string, bool> grayscaleOverrides_;
    std::map<std::string, std::shared_ptr<qV_Texture>> preloaded_; // while active
    std::map<std::string, qV_Object*> linked_;          // by anim_tag; compared and drawn while linked
    std::map<std::string, qV_ComplexInstance*> tagged_; // instances by animation tag
    // A move of the owner outside its drawing, handed to the nested
    // particle systems at the next draw.
    bool pendingOffset_ = false;
    float pendingDx_ = 0, pendingDy_ = 0;
};
