/*
 * Shared playback and mask handling of every particle engine: a property table may start, stop
 * (clearing unless "clear" is false) or pause it, and the mask object is kept together with its
 * name so that each later use can check it again.
 */
#include "engine/particles/qV_PartSysImpl.h"

#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

void qV_PartSysImpl::SetProperties(const qV_DataTable& table) {
    bool clear = true;
    if (!table.ReadBool("clear", clear)) clear = true;
    bool value = false;
    if (table.ReadBool("playing", value)) {
        if (value)
            Start();
        else
            Stop(clear);
    }
    if (table.ReadBool("pause", value)) SetPaused(value);
}

void qV_PartSysImpl::GetProperties(qV_DataTable& table) {
    table.SetBool("playing", playing);
    table.SetBool("pause", paused);
}

void qV_PartSysImpl::SetMask(qV_Object* object, uint8_t mode) {
    maskObject = object;
    maskName = object ? object->GetName() : std::string();
    maskMode = mode;
}

qV_Object* qV_PartSysImpl::MaskObject() const {
    if (!maskObject) return nullptr;
    qV_Object* current = FindObject(maskName);
    // Both must agree: the name must still resolve, and to the very object that was set, before
    // the pointer is handed out.
    return current == maskObject ? current : nullptr;
}
