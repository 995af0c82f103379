#pragma once

#include "engine/scene/qV_Object.h"

#include <map>
#include <memory>
#include <string>

// Owns the two roots and routes pointer input through the tree: hover,
// press, drag and drop, mouse-up waiters.
class qV_Scene {
  public:
    qV_Scene();
    ~qV_Scene();
    qV_Scene(const qV_Scene&) = delete;
    qV_Scene& operator=(const qV_Scene&) = delete;

    // "qv_origin": loaded, processed, drawn and hit.
    qV_Object* GetRoot() const { return root.get(); }
    // "qv_storage": never loaded, processed, drawn nor hit.
    qV_Object* GetStorage() const { return storage.get(); }

    void Process(const qV_FrameTime& frameTime);
    void OnInput(const qV_InputEvent& event);
    void Draw(qV_Render& render);

    void StartDrag(qV_Object* object);
    void StopDrag();
    void DoNotDrop() { doNotDrop = true; }
    void WaitForMouseUp(const std::string& name, qV_ScriptHandle function);

    // The last pointer position seen (the cursor's position).
    float GetPointerX() const { return pointerX; }
    float GetPointerY() const { return pointerY; }
    bool IsDropPending() const { return dropPending; }
    size_t WaiterCount() const { return mouseUpWaiters.size(); }

  private:
    void OnButtonDown(qV_Object* hit, const qV_InputEvent& event);
    void OnButtonUp(qV_Object* hit);
    void OnPointerMove(qV_Object* hit, const qV_InputEvent& event);

    std::unique_ptr<qV_Object> root;
    std::unique_ptr<qV_Object> storage;
    float pressX = 0, pressY = 0;
    bool dropPending = false;
    bool doNotDrop = false;
    std::map<std::string, qV_ScriptHandle> mouseUpWaiters;
    float pointerX = 0, pointerY = 0;
};
