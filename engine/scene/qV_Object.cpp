#include "engine/scene/qV_Object.h"

#include "engine/core/qV_ContentBudget.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_SceneCallbacks.h"

#include <algorithm>
#include <iterator>

// --- lifetime ---------------------------------------------------------------

namespace {

int g_walkDepth = 0;
std::vector<qV_Object*>& Graveyard() {
    static std::vector<qV_Object*> graveyard;
    return graveyard;
}

void FreeGraveyard() {
    static bool freeing = false;
    if (freeing) return;
    freeing = true;
    while (!Graveyard().empty()) {
        std::vector<qV_Object*> batch;
        batch.swap(Graveyard());
        for (qV_Object* object : batch)
            delete object;
    }
    freeing = false;
}

} // namespace

qV_TreeWalkGuard::qV_TreeWalkGuard() {
    ++g_walkDepth;
}

qV_TreeWalkGuard::~qV_TreeWalkGuard() {
    if (--g_walkDepth == 0) FreeGraveyard();
}

bool qV_TreeWalkGuard::Active() {
    return g_walkDepth > 0;
}

qV_PointerTargets& PointerTargets() {
    static qV_PointerTargets targets;
    return targets;
}

namespace {
size_t g_liveObjects = 0;
} // namespace

size_t qV_Object::LiveCount() {
    return g_liveObjects;
}

qV_Object::qV_Object(const std::string& initialName) {
    ++g_liveObjects;
    if (!initialName.empty()) SetName(initialName);
}

qV_Object::~qV_Object() {
    --g_liveObjects;
    qV_TreeWalkGuard guard; // children retired below are freed when it ends
    Retire();
}

void qV_Object::Destroy(qV_Object* obj) {
    if (!obj || obj->destroyed || obj->sceneRoot) return;
    qV_TreeWalkGuard guard;
    obj->Retire();
    Graveyard().push_back(obj);
}

void qV_Object::Retire() {
    if (destroyed) return;
    destroyed = true;
    qV_PointerTargets& targets = PointerTargets();
    if (targets.hovered == this) {
        targets.hovered = nullptr;
        CallSceneHandler(eventHandlers[Event_MLeave], name);
    }
    if (targets.dragged == this) targets.dragged = nullptr;
    if (targets.pressed == this) targets.pressed = nullptr;
    animations.clear();
    auto& registry = ObjectRegistry();
    // Only our own entry: a later object that took the name keeps it. The
    // entry goes (a missing one means the same as a null one), so names of
    // objects long gone take no memory.
    auto entry = registry.find(name);
    if (entry != registry.end() && entry->second == this) registry.erase(entry);
    // Last child first: each one then leaves from the end of the list, which
    // keeps a parent of many children from costing their square.
    const std::vector<qV_Object*> copy = children;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if ((*it)->parent == this) Destroy(*it);
    for (qV_Object* child : children)
        if (child->parent == this) child->parent = nullptr;
    children.clear();
    ++childListVersion;
    DetachFromParent();
    userData.reset();
    // The mleave handler ran while we were still in the tree; it may have
    // pointed the targets back at us.
    if (targets.hovered == this) targets.hovered = nullptr;
    if (targets.dragged == this) targets.dragged = nullptr;
    if (targets.pressed == this) targets.pressed = nullptr;
}

void qV_Object::ResetDefaults() {
    active = input = visible = processChildren = inputChildren = drawChildren = true;
    drag = realdrag = inputRectSet = cropRectSet = false;
    resPrepared = graphicsLoaded = keepUnloaded = false;
    pos_x = pos_y = pos_z = ang = 0;
    scale_x = scale_y = 1;
    blur_radius = 0;
    grayscale = false;
    localParams = qV_LocalDrawParams{};
    animParams = {};
    animOffset = {};
    animScale = {};
    attachtype = Attach_Full;
    relativeState = false;
    localDirty = true;
    worldMatrix = qV_Matrix{};
    userData.reset();
}

// --- names ------------------------------------------------------------------

void qV_Object::SetName(const std::string& newName) {
    if (newName == name) return;
    auto& registry = ObjectRegistry();
    auto old = registry.find(name);
    if (old != registry.end() && old->second == this) registry.erase(old);
    if (!destroyed) registry[newName] = this;
    name = newName;
}

// --- tree ---------------------------------------------------------------------

qV_OrderKey& qV_OrderKey::operator=(float v) {
    // A NaN never equals itself, so writing one always counts as a change.
    if (!(v == value)) {
        value = v;
        if (owner->parent) owner->parent->childOrderDirty = true;
    }
    return *this;
}

void qV_Object::SortChildren() {
    if (!childOrderDirty) return;
    childOrderDirty = false;
    // Already ordered is the common case; stable_sort would allocate a buffer.
    const auto byDepth = [](const qV_Object* a, const qV_Object* b) { return a->pos_z < b->pos_z; };
    if (std::is_sorted(children.begin(), children.end(), byDepth)) return;
    std::stable_sort(children.begin(), children.end(), byDepth);
}

bool qV_Object::IsAncestorOf(const qV_Object* other) const {
    for (const qV_Object* p = other; p; p = p->parent)
        if (p == this) return true;
    return false;
}

void qV_Object::AttachChild(qV_Object* child) {
    if (!child || child == this || child->IsAncestorOf(this)) return;
    if (child->destroyed || destroyed || child->sceneRoot) return;
    child->DetachFromParent();
    child->parent = this;
    // Appending behind an equal or lower key keeps a sorted list sorted.
    if (!children.empty() && child->pos_z < children.back()->pos_z) childOrderDirty = true;
    children.push_back(child);
    ++childListVersion;
    ObjectRegistry()[child->name] = child;
    SortChildren();
    if (graphicsLoaded)
        child->LoadGraphicsTree();
    else
        child->UnloadGraphicsTree();
}

qV_Object* qV_Object::DetachChildAt(int index) {
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return DetachChild(children[index], false);
}

qV_Object* qV_Object::DetachChild(qV_Object* child, bool recursive) {
    if (!child) return nullptr;
    // Searched from the end, where children leave when many go at once.
    auto found = std::find(children.rbegin(), children.rend(), child);
    if (found != children.rend()) {
        children.erase(std::next(found).base());
        ++childListVersion;
        child->parent = nullptr;
        return child;
    }
    if (recursive)
        for (qV_Object* c : children)
            if (qV_Object* found = c->DetachChild(child, true)) return found;
    return nullptr;
}

qV_Object* qV_Object::DetachChildByName(const std::string& childName, bool recursive) {
    return DetachChild(FindChild(childName, recursive), recursive);
}

void qV_Object::DeleteChildren() {
    qV_TreeWalkGuard guard;
    // From the end: no list shifts under thousands of children.
    while (!children.empty()) {
        qV_Object* child = DetachChildAt(static_cast<int>(children.size()) - 1);
        Destroy(child);
    }
}

void qV_Object::DetachFromParent() {
    if (parent) parent->DetachChild(this, false);
}

qV_Object* qV_Object::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[index];
}

qV_Object* qV_Object::FindChild(const std::string& childName, bool recursive) const {
    for (qV_Object* c : children)
        if (c->name == childName) return c;
    if (recursive)
        for (qV_Object* c : children)
            if (qV_Object* found = c->FindChild(childName, true)) return found;
    return nullptr;
}

int qV_Object::GetChildCount(bool recursive) const {
    int count = static_cast<int>(children.size());
    if (recursive)
        for (const qV_Object* c : children)
            count += c->GetChildCount(true);
    return count;
}

void qV_Object::OnDeviceRestored(bool recursive) {
    if (!recursive) return;
    for (qV_Object* c : children)
        c->OnDeviceRestored(true);
}

// --- resources and graphics -------------------------------------------------

void qV_Object::SetResName(const std::string& newName) {
    if (newName == res) return;
    res = newName;
    const bool wasLoaded = graphicsLoaded;
    if (wasLoaded) UnloadGraphics();
    FreeRes();
    // Content that asks for more memory than there is leaves the object
    // without it, after one line; it never ends the program.
    if (!qV_GuardedLoad("the resource \"" + res + "\" of object " + name, [&] {
            InitRes();
            return true;
        })) {
        FreeRes();
        return;
    }
    if (wasLoaded) LoadGraphicsGuarded();
}

void qV_Object::LoadGraphicsGuarded() {
    if (!qV_GuardedLoad("the graphics of object " + name, [&] {
            LoadGraphics();
            return true;
        }))
        UnloadGraphics();
}

void qV_Object::LoadGraphicsTree() {
    if (keepUnloaded || graphicsLoaded) return;
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->LoadGraphicsTree();
    LoadGraphicsGuarded();
}

void qV_Object::UnloadGraphicsTree() {
    if (keepUnloaded || !graphicsLoaded) return;
    UnloadGraphics();
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->UnloadGraphicsTree();
}

// --- handlers -----------------------------------------------------------------

const qV_ScriptHandle& qV_Object::GetEventHandler(int index) const {
    static const qV_ScriptHandle kNone;
    if (index < 0 || index >= Event_SlotCount) return kNone;
    return eventHandlers[index];
}

void qV_Object::CallEventHandler(int index) {
    if (index < 0 || index >= Event_SlotCount || destroyed) return;
    CallSceneHandler(eventHandlers[index], name);
}
