#pragma once

#include "engine/core/qV_AlignedAlloc.h"
#include "engine/data/qV_Data.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_Texture.h"
#include "engine/scene/qV_ObjAnimation.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct qV_PropertyDoc;
struct qV_FrameTime;
struct qV_InputEvent;
class qV_Render;
struct qV_SceneCensus;

// Script event handler slots of an object.
enum qV_EventSlot : int {
    Event_MDown = 0,
    Event_MUp = 1,
    Event_MEnter = 2,
    Event_MLeave = 3,
    Event_MEnterDrag = 4,
    Event_MLeaveDrag = 5,
    Event_StartDrag = 6,
    Event_DragDrop = 7,
    Event_Drag = 8,
    Event_SlotCount = 9,
};

// How an object inherits its parent's transform ("attachtype").
enum qV_AttachType : int32_t {
    Attach_Full = 0,
    Attach_ScaleAndPosition = 1,
    Attach_PositionOnly = 2,
    Attach_GrandparentOnly = 3,
};

using qV_ScriptHandle = std::shared_ptr<qV_ScriptInterface>;

class qV_Object;

// pos_z, the sort key among siblings: reads as a float; writing a different
// value tells the parent to sort its children before it next walks them, so
// an unchanged tree is never re-checked.
class qV_OrderKey {
  public:
    explicit qV_OrderKey(qV_Object* owner) : owner(owner) {}
    qV_OrderKey(const qV_OrderKey&) = delete;
    qV_OrderKey& operator=(const qV_OrderKey& other) { return *this = other.value; }
    qV_OrderKey& operator=(float v);
    operator float() const { return value; }

  private:
    float value = 0;
    qV_Object* owner;
};

// The base of every scene object: a node of the one tree that is processed,
// drawn and hit-tested each frame.
//
// Lifetime: scripts run from inside tree walks (handlers, animation callbacks,
// timers) and may destroy any object, the one being walked included. Destroy()
// therefore does the whole logical destruction at once (handlers, registry,
// children, detaching) but frees the memory only when no walk is running; the
// walks check IsDestroyed() after every call that may run a script.
class alignas(64) qV_Object {
  public:
    explicit qV_Object(const std::string& name = {});
    virtual ~qV_Object();
    qV_Object(const qV_Object&) = delete;
    qV_Object& operator=(const qV_Object&) = delete;
    // Aligned blocks without glibc's memalign (see qV_AlignedAlloc.h).
    static void* operator new(std::size_t size) { return qV_AlignedNew(size, alignof(qV_Object)); }
    static void* operator new(std::size_t size, std::align_val_t) { return operator new(size); }
    static void operator delete(void* block) noexcept { qV_AlignedDelete(block); }
    static void operator delete(void* block, std::align_val_t) noexcept { qV_AlignedDelete(block); }

    // Objects alive now (destroyed ones count until they are freed). Content
    // creates objects by naming them; CreateObjectOfType refuses new ones
    // beyond kMaxObjects.
    static size_t LiveCount();
    // What each property of every object does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    static constexpr size_t kMaxObjects = 200000;

    virtual std::string GetResName() const { return res; }
    virtual void SetResName(const std::string& name);
    virtual std::shared_ptr<qV_Texture> GetTexture() const { return nullptr; }
    virtual void SetParams(const qV_DataTable& table);
    virtual void GetParams(qV_DataTable& table, bool full);
    virtual void Process(const qV_FrameTime& frameTime);
    virtual qV_Object* DispatchInput(const qV_InputEvent& event, qV_Object* hit,
                                     const qV_DrawParams& parentParams);
    virtual void Draw(qV_Render& render, const qV_DrawParams& parentParams);
    virtual void AttachChild(qV_Object* child);
    virtual qV_Object* DetachChildAt(int index);
    virtual qV_Object* DetachChild(qV_Object* child, bool recursive);
    virtual qV_Object* DetachChildByName(const std::string& name, bool recursive);
    virtual void DeleteChildren();
    virtual void DetachFromParent();
    virtual qV_Object* GetChild(int index) const;
    virtual qV_Object* FindChild(const std::string& name, bool recursive) const;
    virtual qV_Object* GetParent() const { return parent; }
    virtual int GetChildCount(bool recursive) const;
    virtual const std::string& GetName() const { return name; }
    virtual void SetName(const std::string& newName);
    virtual qV_Matrix GetChildMatrix(qV_Object* child);
    virtual void GetChildScale(const qV_Object* child, float& sx, float& sy) const;
    virtual std::string GetTypeName() const { return "obj"; }
    virtual qV_Rect GetDrawRect() const { return {}; }
    virtual bool HitTest(float x, float y, const qV_DrawParams& params) const;
    virtual void OnDeviceRestored(bool recursive);
    virtual void ResetDefaults();
    virtual void InitRes() { resPrepared = true; }
    virtual void FreeRes() { resPrepared = false; }
    virtual void LoadGraphics() { graphicsLoaded = true; }
    virtual void UnloadGraphics() { graphicsLoaded = false; }
    // One frame of this object alone (its property animations; a kind adds its
    // own). frameTime.dt is the clamped step, rawDt the real time passed.
    virtual void Update(const qV_FrameTime& frameTime);
    virtual bool OnMouse(const qV_InputEvent& event, qV_Object* hit, const qV_DrawParams& params);
    virtual qV_Object* DispatchInputToChildren(const qV_InputEvent& event, qV_Object* hit,
                                               const qV_DrawParams& params);
    virtual void DrawSelf(qV_Render& render, const qV_DrawParams& params);
    virtual void DrawChildren(qV_Render& render, const qV_DrawParams& params);
    // Adds what plays inside this object (an animation, a video, particles)
    // to the census; the tree walk counts the object itself.
    virtual void AddToCensus(qV_SceneCensus& /*census*/) const {}

    // Draw state of this object under parentParams. mode 0: full local
    // transform; 1: scale and translation; 2: translation; 3: none.
    void GetDrawParams(qV_DrawParams& out, const qV_DrawParams& parentParams, int mode);
    // The parents' transforms composed from the root down.
    qV_Matrix GetWorldMatrix();
    void LoadGraphicsTree();
    void UnloadGraphicsTree();
    // LoadGraphics, with an allocation failure inside it turned into one log
    // line and unloaded graphics.
    void LoadGraphicsGuarded();

    void Animate(int32_t kind, bool loop, bool relative, const qV_ScriptHandle& callback,
                 const std::vector<float>& keys);
    void Animate(const std::string& paramName, bool loop, const qV_ScriptHandle& callback,
                 const std::vector<float>& keys);
    void StopAnimate(int32_t kind, const std::string& paramName);

    const qV_ScriptHandle& GetEventHandler(int index) const;
    // Calls a handler slot with this object's name as sender.
    void CallEventHandler(int index);

    bool Intersects(qV_Object* other);
    bool HitTestFrom(float x, float y, qV_Object* ancestor);

    // Destroys obj (scene roots excepted) as its destructor would; the memory
    // is released once no tree walk is running.
    static void Destroy(qV_Object* obj);
    bool IsDestroyed() const { return destroyed; }
    // Scene roots are owned by the scene (or by the application that made
    // one): never attached elsewhere nor destroyed by scripts. The owner
    // clears the mark before it destroys the object itself.
    void MarkSceneRoot(bool root = true) { sceneRoot = root; }
    bool IsSceneRoot() const { return sceneRoot; }

    const std::vector<qV_Object*>& Children() const { return children; }
    // Stable-sorts the children by pos_z when an order key changed or a
    // child came since the last sort.
    void SortChildren();
    void MarkLocalDirty() { localDirty = true; }

    // Fields. What the per-frame walks (process, animate, draw) read comes
    // first, packed into the object's first three cache lines (the object is
    // aligned to one), then the matrices, one line each: 10,000 objects cost
    // a few lines each per frame rather than one for every field touched.
    // The process walk reads only the first line of an object that runs no
    // animation. The rest follows.
    std::vector<qV_Object*> children;
    qV_AnimationList animations;
    bool active = true;
    bool processChildren = true;
    bool visible = true;
    bool drawChildren = true;
    bool localDirty = true;

  private:
    bool destroyed = false;
    bool childOrderDirty = false;
    // animOffset, animScale or animParams hold a relative animation's
    // values of this frame (they are written by the animation step only).
    bool relativeState = false;

  public:
    float pos_x = 0, pos_y = 0;
    qV_OrderKey pos_z{this};
    float ang = 0;
    float scale_x = 1, scale_y = 1;
    struct {
        float dx = 0, dy = 0, dang = 0;
    } animOffset;
    struct {
        float sx = 1, sy = 1;
    } animScale;
    qV_Object* parent = nullptr;

    // Alpha and colour factors of the current frame: the part of a draw
    // state that relative animations write.
    struct {
        float alpha = 1, color_r = 1, color_g = 1, color_b = 1;
    } animParams;
    qV_LocalDrawParams localParams;
    int32_t attachtype = Attach_Full;
    float blur_radius = 0;
    bool cropRectSet = false;
    bool grayscale = false;

  private:
    bool drawCacheValid = false;
    // localMatrix holds the local matrix as last built (see GetDrawParams).
    bool localCached = false;

  public:
    alignas(64) qV_Matrix worldMatrix;

  private:
    // The Draw walk's matrix cache (see GetDrawParamsForDraw).
    qV_Matrix drawParentMatrix;

  public:
    qV_Matrix localMatrix;

    std::string name;
    bool resPrepared = false;
    bool graphicsLoaded = false;
    bool keepUnloaded = false;
    bool input = true;
    bool drag = false;
    bool realdrag = false;
    bool inputChildren = true;
    bool inputRectSet = false;
    qV_Rect inputRect;
    qV_Rect cropRect;
    std::string res;
    std::array<qV_ScriptHandle, Event_SlotCount> eventHandlers;
    struct {
        float x = 0, y = 0, z = 0;
    } dragPos;
    std::string anim_tag;
    qV_DataPtr userData;
    // Set on objects made by the type registry; the scene frees those left
    // unattached when it shuts down.
    bool madeByRegistry = false;

  protected:
    // Draw params composed from the topmost parent below stop (all parents
    // for null) down to this object.
    qV_DrawParams ComposeFromAncestors(const qV_Object* stop);
    // The local matrix under a mode, without touching the cache.
    qV_Matrix BuildLocalMatrix(int mode) const;
    // The draw state of the Draw walk: GetDrawParams(out, parentParams, 0)
    // with the matrix kept from the last draw when nothing under it changed.
    void GetDrawParamsForDraw(qV_DrawParams& out, const qV_DrawParams& parentParams);
    // Applies one animation's values for this frame.
    void ApplyAnimation(const qV_ObjAnimation& animation, const float* values);

  private:
    // The logical destruction steps; safe to call more than once.
    void Retire();
    bool IsAncestorOf(const qV_Object* other) const;
    // Everything of the draw state but the matrix.
    void ComposeState(qV_DrawParams& out, const qV_DrawParams& parentParams) const;

    bool sceneRoot = false;
    // Counts changes to the membership of children: a walk whose snapshot
    // is unchanged need not ask each child whether it is still ours.
    uint32_t childListVersion = 0;
    friend class qV_OrderKey;
};

// Keeps destroyed objects' memory alive while a tree walk runs; the outermost
// guard frees them when it ends.
class qV_TreeWalkGuard {
  public:
    qV_TreeWalkGuard();
    ~qV_TreeWalkGuard();
    qV_TreeWalkGuard(const qV_TreeWalkGuard&) = delete;
    qV_TreeWalkGuard& operator=(const qV_TreeWalkGuard&) = delete;
    static bool Active();
};

// The process-wide pointer targets: hovered, dragged, and the object pressed
// with "realdrag" that waits for the pointer to move. Objects clear their own
// entries when destroyed.
struct qV_PointerTargets {
    qV_Object* hovered = nullptr;
    qV_Object* dragged = nullptr;
    qV_Object* pressed = nullptr;
};
qV_PointerTargets& PointerTargets();
