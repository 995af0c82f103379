#include "engine/scene/qV_Registries.h"

#include "engine/core/Log.h"
#include "engine/scene/qV_Object.h"

namespace {

std::unordered_map<std::string, qV_Object*>& Registry() {
    static std::unordered_map<std::string, qV_Object*> registry;
    return registry;
}

// The last two objects found: a script names the same object in a run of
// calls (Set, Attach, Animate, ...), often beside one parent. Whoever may
// change the registry goes through ObjectRegistry(), which forgets them, so
// an entry never outlives its object or its name.
struct FoundObject {
    std::string name;
    qV_Object* object = nullptr;
};
FoundObject g_found[2];

void ForgetFoundObjects() {
    g_found[0].object = nullptr;
    g_found[1].object = nullptr;
}

} // namespace

std::unordered_map<std::string, qV_Object*>& ObjectRegistry() {
    ForgetFoundObjects();
    return Registry();
}

qV_Object* FindObject(const std::string& name) {
    for (const FoundObject& found : g_found)
        if (found.object && found.name == name)
            // Destroyed but not yet out of the registry: its handlers run first.
            return found.object->IsDestroyed() ? nullptr : found.object;
    auto& registry = Registry();
    auto it = registry.find(name);
    if (it == registry.end() || !it->second || it->second->IsDestroyed()) return nullptr;
    g_found[1] = std::move(g_found[0]);
    g_found[0].name = name;
    g_found[0].object = it->second;
    return it->second;
}

std::map<std::string, qV_ObjectCreator>& TypeRegistry() {
    static std::map<std::string, qV_ObjectCreator> registry;
    return registry;
}

namespace {
std::map<std::string, qV_KindDoc>& KindDocs() {
    static std::map<std::string, qV_KindDoc> docs;
    return docs;
}
} // namespace

void RegisterObjectType(const std::string& typeName, qV_ObjectCreator creator, const qV_KindDoc& doc) {
    if (!creator) return;
    TypeRegistry()[typeName] = creator;
    // A registration without a description (a test's stand-in) keeps the
    // kind's documentation.
    if (*doc.does || !KindDocs().count(typeName)) KindDocs()[typeName] = doc;
}

const qV_KindDoc* ObjectTypeDoc(const std::string& typeName) {
    const auto it = KindDocs().find(typeName);
    return it == KindDocs().end() ? nullptr : &it->second;
}

qV_Object* CreateObjectOfType(const std::string& typeName) {
    auto& registry = TypeRegistry();
    auto it = registry.find(typeName);
    if (it == registry.end()) return nullptr;
    // One log line for a run of refusals; it comes again once objects were
    // made in between.
    static bool refusing = false;
    if (qV_Object::LiveCount() >= qV_Object::kMaxObjects) {
        if (!refusing)
            Log("Error: the scene holds %zu objects, the most a game may make; new objects "
                "(here of kind '%s') are refused.",
                qV_Object::LiveCount(), typeName.c_str());
        refusing = true;
        return nullptr;
    }
    refusing = false;
    qV_Object* object = it->second().release();
    if (object) object->madeByRegistry = true;
    return object;
}
