#pragma once

#include <map>
#include <memory>
#include <string>

class qV_Object;

// Object name -> object. Entries are never erased; a destroyed or renamed
// object leaves null behind, which means "no such object".
std::map<std::string, qV_Object*>& ObjectRegistry();
// The live object registered under name, or null.
qV_Object* FindObject(const std::string& name);

// Type name -> creator. The eight built-in names are present from the start;
// later kinds replace their placeholder with RegisterObjectType.
using qV_ObjectCreator = std::unique_ptr<qV_Object> (*)();
std::map<std::string, qV_ObjectCreator>& TypeRegistry();
void RegisterObjectType(const std::string& typeName, qV_ObjectCreator creator);
// A new object of a registered type (marked as made by the registry), or
// null for an unknown type name.
qV_Object* CreateObjectOfType(const std::string& typeName);
