#pragma once

#include <map>
#include <memory>
#include <string>

class qV_Object;

// Object name -> object. A missing or null entry means "no such object"; a
// destroyed or renamed object removes its entry, so the map stays as large
// as the scene.
std::map<std::string, qV_Object*>& ObjectRegistry();
// The live object registered under name, or null.
qV_Object* FindObject(const std::string& name);

// Type name -> creator. The scene knows no kind by itself: the engine's boot
// registers every kind in one place (qV_RegisterObjectKinds), the scene's own
// as much as those of the layers above.
using qV_ObjectCreator = std::unique_ptr<qV_Object> (*)();
std::map<std::string, qV_ObjectCreator>& TypeRegistry();
void RegisterObjectType(const std::string& typeName, qV_ObjectCreator creator);
// A new object of a registered type (marked as made by the registry), or
// null for an unknown type name or when qV_Object::kMaxObjects are alive.
qV_Object* CreateObjectOfType(const std::string& typeName);
