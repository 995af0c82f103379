#include "engine/scene/qV_PropertyCheck.h"

#include "engine/core/qV_DevChecks.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

std::vector<std::string> Collect(const std::string& typeName) {
    const auto& registry = TypeRegistry();
    const auto it = registry.find(typeName);
    if (it == registry.end()) return {};
    // Every kind reads the object keys, some of which (the rectangles,
    // user_data) a fresh object does not report.
    std::vector<std::string> names;
    for (const qV_PropertyDoc& property : qV_Object::PropertyDocs())
        names.emplace_back(property.name);
    // A fresh object of the kind tells which keys it has: the same table
    // qv.obj.Get hands scripts, so the list cannot drift from the code.
    if (std::unique_ptr<qV_Object> sample = it->second()) {
        qV_DataTable table;
        sample->GetParams(table, true);
        for (const auto& entry : table)
            names.push_back(entry.first);
    }
    // Keys a kind reads only once it has loaded content (an animation's
    // sequence, a particle system's playing) are in its documentation.
    if (const qV_KindDoc* doc = ObjectTypeDoc(typeName))
        for (const qV_PropertyDoc& property : doc->properties)
            names.emplace_back(property.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool Contains(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

} // namespace

const std::vector<std::string>& qV_KnownProperties(const std::string& typeName) {
    static std::map<std::string, std::vector<std::string>> cache;
    auto found = cache.find(typeName);
    if (found == cache.end()) found = cache.emplace(typeName, Collect(typeName)).first;
    return found->second;
}

void qV_CheckPropertyNames(const qV_Object& object, const qV_DataTable& table) {
    if (!qV_DevChecksOn()) return;
    const std::string kind = object.GetTypeName();
    const std::vector<std::string>& known = qV_KnownProperties(kind);
    if (known.empty()) return;
    for (const auto& entry : table) {
        const std::string& key = entry.first;
        // "_name" and "__type" are a module file's spelling of name and kind.
        if (Contains(known, key) || key.rfind('_', 0) == 0) continue;
        const std::string nearest = qV_NearestName(key, known);
        // Complex animations take their resource's tag names as keys too:
        // only a near miss of a property is surely a mistake there.
        if (kind == "anim" && nearest.empty()) continue;
        qV_DevWarn("property:" + kind + ":" + key,
                   "'" + object.GetName() + "' (kind '" + kind + "') has no property '" + key + "'" +
                       (nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?") +
                       " It is ignored.");
    }
}

void qV_CheckAnimatedProperty(const qV_Object& object, const std::string& property) {
    if (!qV_DevChecksOn()) return;
    const std::string kind = object.GetTypeName();
    const std::vector<std::string>& known = qV_KnownProperties(kind);
    if (known.empty() || Contains(known, property)) return;
    const std::string nearest = qV_NearestName(property, known);
    qV_DevWarn("animate:" + kind + ":" + property,
               "qv.obj.Animate on '" + object.GetName() + "': '" + property +
                   "' is neither an animation kind nor a property of kind '" + kind + "', so nothing moves" +
                   (nearest.empty() ? std::string(".") : "; did you mean '" + nearest + "'?"));
}

void qV_WarnUnknownObject(const std::string& name, const char* role) {
    if (!qV_DevChecksOn() || name.empty()) return;
    // Near names among the live objects; the registry may be large, so
    // only names of about the same length are compared.
    std::vector<std::string> near;
    for (const auto& [candidate, object] : ObjectRegistry()) {
        if (!object) continue;
        const size_t a = candidate.size(), b = name.size();
        if ((a > b ? a - b : b - a) <= 2) near.push_back(candidate);
        if (near.size() >= 5000) break;
    }
    // The registry has no order; the suggestion among equally near names
    // must not change from run to run.
    std::sort(near.begin(), near.end());
    qV_DevWarn(std::string("object:") + role + ":" + name, std::string("there is no ") + role + " named '" +
                                                               name + "'" + qV_DidYouMean(name, near) + ".");
}
