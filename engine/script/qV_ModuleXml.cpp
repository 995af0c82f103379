#include "engine/script/qV_Module.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <tinyxml2.h>

#include <cstdio>

namespace {

const char* NonEmptyAttribute(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return (v && *v) ? v : nullptr;
}

qV_Object* CreateObject(const tinyxml2::XMLElement* e, const std::string& prefix, int depth) {
    if (depth > qV_Module::kMaxObjectDepth) {
        Log("[qV][Module] Warning: objects nested deeper than %d levels are skipped",
            qV_Module::kMaxObjectDepth);
        return nullptr;
    }
    const char* type = NonEmptyAttribute(e, "__type");
    if (!type) type = e->Name();
    const char* name = NonEmptyAttribute(e, "_name");
    if (!name) name = e->Attribute("name");
    qV_Object* object = CreateObjectOfType(type ? type : "");
    if (!object) return nullptr;
    object->SetName(prefix + (name ? name : ""));
    qV_DataTable params;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
        params.SetString(a->Name(), a->Value());
    object->SetParams(params);
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (qV_Object* child = CreateObject(c, prefix, depth + 1)) object->AttachChild(child);
    return object;
}

} // namespace

qV_Module::~qV_Module() {
    qV_Object::Destroy(root);
}

bool ParseModuleXml(qV_Module& module, const char* data, size_t size) {
    qV_ContentShare parsing;
    if (!parsing.Grow(qV_ContentBudget::XmlParseBytes(data, size), "module " + module.path + ".xml"))
        return false;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) {
        Log("[qV][Module] Error while parsing %s file", module.path.c_str());
        return false;
    }
    const tinyxml2::XMLElement* top = doc.FirstChildElement("module");
    if (!top) {
        Log("[qV][Module] Error: %s file not valid module file", module.path.c_str());
        return false;
    }
    const char* name = NonEmptyAttribute(top, "name");
    module.name = name ? name : module.path;
    const tinyxml2::XMLElement* objs = top->FirstChildElement("objs");
    const tinyxml2::XMLElement* first = objs ? objs->FirstChildElement() : nullptr;
    if (first) {
        qV_Object::Destroy(module.root);
        module.root = CreateObject(first, module.prefix, 0);
    }
    return true;
}

void SetModuleCode(qV_Module& module, std::string code) {
    // Formatted-scan rules: the space in the pattern matches any run of
    // white space, none included; the name ends at white space, cut at 63.
    char name[qV_Module::kMaxNameLength + 1] = {};
    if (std::sscanf(code.c_str(), "-- name=%63s", name) == 1) {
        module.name = name;
        const size_t lineEnd = code.find('\n');
        // The line feed stays, so error line numbers are the file's own.
        if (lineEnd != std::string::npos) code.erase(0, lineEnd);
    }
    module.code = std::move(code);
}
