#include "engine/scene/qV_Registries.h"

#include "engine/core/Log.h"
#include "engine/scene/qV_Object.h"

std::unordered_map<std::string, qV_Object*>& ObjectRegistry() {
    static std::unordered_map<std::string, qV_Object*> registry;
    return registry;
}

qV_Object* FindObject(const std::string& name) {
    auto& registry = ObjectRegistry();
    auto it = registry.find(name);
    if (it == registry.end() || !it->second || it->second->IsDestroyed()) return nullptr;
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
