#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

class qV_Object;

// Object name -> object. A missing or null entry means "no such object"; a
// destroyed or renamed object removes its entry, so the map stays as large
// as the scene. Hashed: scenes of 100,000 objects named "prefix_N" are looked
// up several times per object as they are made, and an ordered map compared
// the shared prefix again at every level. Its order is no order: whoever
// walks it and shows or acts on the result sorts what it found.
std::unordered_map<std::string, qV_Object*>& ObjectRegistry();
// The live object registered under name, or null.
qV_Object* FindObject(const std::string& name);

// Type name -> creator. The scene knows no kind by itself: the engine's boot
// registers every kind in one place (qV_RegisterObjectKinds), the scene's own
// as much as those of the layers above.
using qV_ObjectCreator = std::unique_ptr<qV_Object> (*)();
std::map<std::string, qV_ObjectCreator>& TypeRegistry();

// What an author reads about a property, written beside the code that reads
// it. Its type and default come from a fresh object (qv.obj.Get's table);
// `type` is only for keys a fresh object does not report.
struct qV_PropertyDoc {
    const char* name;
    const char* does;
    const char* type = "";
};
// What an author reads about a kind: what it is, and its own properties
// (those of "obj" are every kind's and documented there).
struct qV_KindDoc {
    const char* does = "";
    std::span<const qV_PropertyDoc> properties;
};
void RegisterObjectType(const std::string& typeName, qV_ObjectCreator creator, const qV_KindDoc& doc = {});
// The documentation a kind was registered with; null for an unknown kind.
const qV_KindDoc* ObjectTypeDoc(const std::string& typeName);
// A new object of a registered type (marked as made by the registry), or
// null for an unknown type name or when qV_Object::kMaxObjects are alive.
qV_Object* CreateObjectOfType(const std::string& typeName);
