#pragma once

// Developer-mode checks of names a game gives the scene: property names for
// an object's kind, animated properties, object names. Each mistake warns
// once (qV_DevWarn) with the nearest known name; outside developer mode
// they cost nothing.

#include "engine/data/qV_Data.h"

#include <string>
#include <vector>

class qV_Object;

// The property names objects of a registered kind read and write, sorted;
// empty for an unknown kind.
[[nodiscard]] const std::vector<std::string>& qV_KnownProperties(const std::string& typeName);

void qV_CheckPropertyNames(const qV_Object& object, const qV_DataTable& table);
void qV_CheckAnimatedProperty(const qV_Object& object, const std::string& property);
// A name that names no object where one was expected.
void qV_WarnUnknownObject(const std::string& name, const char* role);
