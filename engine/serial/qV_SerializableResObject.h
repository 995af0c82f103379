#pragma once

#include "engine/serial/qV_FieldDeclarer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of the resource table of a binary resource: a small id standing
// for a texture or file name.
class qV_SerializableResObject : public qV_SerializableObjectImpl<qV_SerializableResObject> {
  public:
    static constexpr const char* kTypeName = "qV_SerializableResObject";
    static void DeclareFields(qV_FieldDeclarer<qV_SerializableResObject>& fields);

    uint16_t resId = 0;
    std::string resName;
};

// The resource table: id to name.
class qV_SerializableResObjectGroup : public qV_SerializableObjectImpl<qV_SerializableResObjectGroup> {
  public:
    static constexpr const char* kTypeName = "qV_SerializableResObjectGroup";
    static void DeclareFields(qV_FieldDeclarer<qV_SerializableResObjectGroup>& fields);

    // The name of the first entry with that id, or "".
    std::string FindName(uint16_t resId) const;

    std::vector<std::unique_ptr<qV_SerializableResObject>> entries;
};
