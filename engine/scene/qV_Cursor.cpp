/*
 * Keeps numbered cursor entries, each an optional animation or sprite object paired with a
 * platform system cursor, and decides on each pointer event which one shows. Load appends to both
 * lists together, so one index names both. In system mode CurrentObject yields nothing, so Process
 * and Draw do nothing. Otherwise the system cursor is hidden on each move, selection or other
 * button.
 */
#include "engine/scene/qV_Cursor.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/data/qV_Data.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

namespace {

// Installed by the animation subsystem; while null, animation cursors load but never start
// playing.
qV_Cursor::AnimationStarter g_animationStarter = nullptr;

// The sequence a cursor animation plays.
constexpr const char* kCursorSequence = "DoAnim";

// Creates an object of the registered type with "res" set to name, then loads its graphics; null
// when the type cannot be created.
std::unique_ptr<qV_Object> MakeCursorObject(const std::string& type, const std::string& name) {
    std::unique_ptr<qV_Object> object(CreateObjectOfType(type));
    if (!object) return nullptr;
    qV_DataTable params;
    params.SetString("res", name);
    object->SetParams(params);
    object->LoadGraphicsTree();
    return object;
}

} // namespace

void qV_Cursor::SetAnimationStarter(AnimationStarter starter) {
    g_animationStarter = starter;
}

qV_Cursor::AnimationStarter qV_Cursor::GetAnimationStarter() {
    return g_animationStarter;
}

qV_Cursor::qV_Cursor() = default;
qV_Cursor::~qV_Cursor() = default;

void qV_Cursor::Load(const std::string& name, int32_t kind) {
    Entry entry;
    qV_FileManager* files = qV_Engine().fileManager;
    if (files && !name.empty()) {
        // An animation description wins over a png of the same name.
        if (files->Exists(name + ".xml") || files->Exists(name + ".anm")) {
            entry.object = MakeCursorObject("anim", name);
            entry.isAnimation = entry.object != nullptr;
            if (entry.object && g_animationStarter) g_animationStarter(*entry.object, kCursorSequence);
        } else if (files->Exists(name + ".png")) {
            entry.object = MakeCursorObject("spr", name);
        }
    }
    // Appended even without an object, so entry indices stay aligned with the system cursors
    // AppendSystemCursor adds.
    entries.push_back(std::move(entry));
    AppendSystemCursor(kind);
}

void qV_Cursor::Select(int32_t index) {
    // Reselecting the current index returns early, so the system cursor is not shown again.
    if (index < 0 || static_cast<size_t>(index) >= entries.size() || index == current) return;
    current = index;
    if (!systemMode)
        HideSystemCursor();
    else if (HasSystemCursor(static_cast<size_t>(index)))
        ShowSystemCursor(static_cast<size_t>(index));
}

void qV_Cursor::SetPos(int32_t x, int32_t y) {
    position[0] = static_cast<float>(x);
    position[1] = static_cast<float>(y);
    outside = false;
    if (!systemMode) {
        HideSystemCursor();
    } else if (current >= 0 && static_cast<size_t>(current) < entries.size()) {
        // Shown only when not already, sparing a platform call on every move.
        if (!IsSystemCursorShown(static_cast<size_t>(current)))
            ShowSystemCursor(static_cast<size_t>(current));
    }
}

void qV_Cursor::OnOtherButton() {
    if (!systemMode) HideSystemCursor();
}

qV_Object* qV_Cursor::CurrentObject() const {
    if (current < 0 || static_cast<size_t>(current) >= entries.size() || systemMode) return nullptr;
    return entries[static_cast<size_t>(current)].object.get();
}

void qV_Cursor::Process(const qV_FrameTime& frameTime) {
    if (qV_Object* object = CurrentObject()) object->Process(frameTime);
}

void qV_Cursor::Draw(qV_Render& render) {
    // Outside the window nothing is drawn; the object's origin is placed at the pointer, inside
    // its own BeginDraw/EndDraw pair.
    qV_Object* object = outside ? nullptr : CurrentObject();
    if (!object) return;
    render.BeginDraw();
    qV_DrawParams params;
    params.matrix = qV_Matrix::Translation(position[0], position[1]);
    object->Draw(render, params);
    render.EndDraw();
}
