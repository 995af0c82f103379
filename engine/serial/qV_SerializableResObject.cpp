/*
 * Declares the fields of a resource entry, an id and a name, and of a group holding its entries as
 * objects with a 2-byte count.
 */
#include "engine/serial/qV_SerializableResObject.h"

void qV_SerializableResObject::DeclareFields(qV_FieldDeclarer<qV_SerializableResObject>& fields) {
    fields.Scalar(1, &qV_SerializableResObject::resId);
    fields.Scalar(2, &qV_SerializableResObject::resName);
}

void qV_SerializableResObjectGroup::DeclareFields(qV_FieldDeclarer<qV_SerializableResObjectGroup>& fields) {
    fields.Objects(1, 2, &qV_SerializableResObjectGroup::entries);
}

std::string qV_SerializableResObjectGroup::FindName(uint16_t resId) const {
    for (const auto& entry : entries)
        if (entry && entry->resId == resId) return entry->resName;
    return {};
}
