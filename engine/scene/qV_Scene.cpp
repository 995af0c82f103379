/*
 * Routes pointer input through the scene tree and keeps hover, press and drag in the shared
 * PointerTargets(). OnInput records the pointer position, asks the root which object was hit, then
 * hands that object to OnButtonDown, OnButtonUp or OnPointerMove, which start and stop drags and
 * call the objects' event handlers. A drop takes two steps: StopDrag calls the DragDrop handler
 * and sets dropPending, and the next Process ends the drag unless DoNotDrop was called in between.
 * Any handler may destroy objects, so the code checks IsDestroyed again after each call that can
 * run one.
 */
#include "engine/scene/qV_Scene.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/core/qV_InputEvent.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_SceneCallbacks.h"

#include <algorithm>
#include <cmath>

namespace {
// A press on a realdrag object becomes a drag only once the pointer moves more than this far from
// the press point on either axis: a press at (100,100) then a move to (101.5,101.5) stays a press,
// while a move to (100,103) starts the drag.
constexpr float kRealDragThreshold = 2.0f;
} // namespace

qV_Scene::qV_Scene()
    : root(std::make_unique<qV_Object>("qv_origin")), storage(std::make_unique<qV_Object>("qv_storage")) {
    root->MarkSceneRoot();
    storage->MarkSceneRoot();
    // Only qv_origin loads its graphics; qv_storage stays unloaded.
    root->LoadGraphicsTree();
}

qV_Scene::~qV_Scene() {
    qV_TreeWalkGuard guard;
    // Objects scripts made and never attached anywhere (a clone without a
    // parent) belong to nobody else; free them with the scene.
    std::vector<qV_Object*> loose;
    // Collected first and destroyed afterwards, because destroying an object removes its entry and
    // would change the map under this loop.
    for (const auto& [name, object] : ObjectRegistry())
        if (object && !object->IsDestroyed() && !object->GetParent() && object->madeByRegistry)
            loose.push_back(object);
    // In name order, as every run frees them: the registry keeps none.
    std::sort(loose.begin(), loose.end(),
              [](const qV_Object* a, const qV_Object* b) { return a->GetName() < b->GetName(); });
    for (qV_Object* object : loose)
        qV_Object::Destroy(object);
    // Waiters go before the roots, and the pointer targets are reset last so that none of them
    // still points at a freed object.
    mouseUpWaiters.clear();
    root.reset();
    storage.reset();
    PointerTargets() = {};
}

void qV_Scene::Process(const qV_FrameTime& frameTime) {
    qV_TreeWalkGuard guard;
    qV_PointerTargets& targets = PointerTargets();
    // The drop waits for this frame so a DragDrop handler can call DoNotDrop and keep the drag
    // alive, which uses up that flag. Otherwise the drag ends, and the object under the pointer,
    // which got only drag-style enter events, now gets a plain MEnter.
    if (dropPending) {
        dropPending = false;
        if (targets.dragged) {
            if (doNotDrop) {
                doNotDrop = false;
            } else {
                targets.dragged = nullptr;
                if (targets.hovered) targets.hovered->CallEventHandler(Event_MEnter);
            }
        }
    }
    root->Process(frameTime);
}

void qV_Scene::Draw(qV_Render& render) {
    root->Draw(render, qV_DrawParams{});
}

void qV_Scene::OnInput(const qV_InputEvent& event) {
    qV_TreeWalkGuard guard;
    if (event.type == qV_InputType::LeftButtonDown || event.type == qV_InputType::LeftButtonUp ||
        event.type == qV_InputType::PointerMove) {
        pointerX = event.x;
        pointerY = event.y;
    }
    qV_Object* hit = root->DispatchInput(event, nullptr, qV_DrawParams{});
    // Handlers run during dispatch may have destroyed the hit object.
    if (hit && hit->IsDestroyed()) hit = nullptr;
    switch (event.type) {
    case qV_InputType::LeftButtonDown:
        OnButtonDown(hit, event);
        break;
    case qV_InputType::LeftButtonUp:
        OnButtonUp(hit);
        break;
    case qV_InputType::PointerMove:
        OnPointerMove(hit, event);
        break;
    default:
        break; // routed only: no object reacts to other events
    }
}

void qV_Scene::OnButtonDown(qV_Object* hit, const qV_InputEvent& event) {
    qV_PointerTargets& targets = PointerTargets();
    // A press during a drag only drops; it never starts a new press. This is how a drag started at
    // once (no realdrag) ends: click to pick up, click to drop.
    if (targets.dragged) {
        StopDrag();
        return;
    }
    if (!hit || !hit->drag) return;
    // Without realdrag the drag starts at once. With it, the object and press point are kept, and
    // OnPointerMove starts the drag past the threshold.
    if (!hit->realdrag) {
        StartDrag(hit);
        return;
    }
    targets.pressed = hit;
    pressX = event.x;
    pressY = event.y;
}

void qV_Scene::OnButtonUp(qV_Object* hit) {
    qV_PointerTargets& targets = PointerTargets();
    // A release ends only realdrag drags; a drag started by a click waits for the next press.
    if (targets.dragged && targets.dragged->realdrag) StopDrag();
    targets.pressed = nullptr;
    // A waiter under the name of the object released over is removed without being called; only
    // the others run.
    if (hit && !hit->IsDestroyed()) mouseUpWaiters.erase(hit->GetName());
    // Waiters registered while these run wait for the next release.
    std::map<std::string, qV_ScriptHandle> waiters;
    waiters.swap(mouseUpWaiters);
    // In name order, as the map sorts them.
    for (const auto& [name, function] : waiters)
        CallSceneHandler(function, name);
}

void qV_Scene::OnPointerMove(qV_Object* hit, const qV_InputEvent& event) {
    qV_PointerTargets& targets = PointerTargets();
    if (targets.pressed && (std::fabs(event.x - pressX) > kRealDragThreshold ||
                            std::fabs(event.y - pressY) > kRealDragThreshold)) {
        qV_Object* pressed = targets.pressed;
        targets.pressed = nullptr;
        StartDrag(pressed);
    }
    // Once a drop is pending, the dragged object stops following the pointer and gets no Drag
    // events.
    if (targets.dragged && !dropPending) {
        targets.dragged->dragPos = {event.x, event.y, 0};
        targets.dragged->CallEventHandler(Event_Drag);
    }
    if (hit && hit->IsDestroyed()) hit = nullptr;
    // The dragged object, usually under the pointer, never becomes hovered; a null hit still
    // clears the old hover.
    if (hit != targets.hovered && (hit != targets.dragged || !hit)) {
        if (qV_Object* old = targets.hovered) {
            targets.hovered = nullptr;
            // While something is dragged, leave and enter come in their drag variants.
            old->CallEventHandler(targets.dragged ? Event_MLeaveDrag : Event_MLeave);
        }
        // The handler may have destroyed the new object.
        if (hit && hit->IsDestroyed()) hit = nullptr;
        targets.hovered = hit;
        if (hit) hit->CallEventHandler(targets.dragged ? Event_MEnterDrag : Event_MEnter);
    }
}

void qV_Scene::StartDrag(qV_Object* object) {
    if (!object || object->IsDestroyed()) return;
    qV_PointerTargets& targets = PointerTargets();
    // The object leaves hover first so it is never both hovered and dragged; if its MLeave handler
    // destroys it, no drag starts.
    if (targets.hovered == object) {
        targets.hovered = nullptr;
        object->CallEventHandler(Event_MLeave);
        if (object->IsDestroyed()) return;
    }
    targets.dragged = object;
    // The drag starts where the cursor manager saw the pointer last.
    const qV_Cursor* cursor = qV_Engine().cursor;
    // Without a cursor manager, the last position OnInput recorded is used.
    object->dragPos = {cursor ? cursor->GetX() : pointerX, cursor ? cursor->GetY() : pointerY, 0};
    object->CallEventHandler(Event_StartDrag);
}

void qV_Scene::StopDrag() {
    qV_PointerTargets& targets = PointerTargets();
    qV_Object* dragged = targets.dragged;
    if (!dragged) return;
    dragged->CallEventHandler(Event_DragDrop);
    // No drop is queued if the DragDrop handler destroyed the object or made another object the
    // dragged one.
    if (targets.dragged == dragged && !dragged->IsDestroyed()) dropPending = true;
}

void qV_Scene::WaitForMouseUp(const std::string& name, qV_ScriptHandle function) {
    // One waiter per name; a second call replaces the first.
    mouseUpWaiters[name] = std::move(function);
}
