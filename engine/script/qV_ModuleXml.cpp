/*
 * Builds a module's object tree from its parsed XML and takes the module's code from its Lua text.
 * ParseModuleXml checks the root, names the module and hands the first child of "objs" to
 * CreateObject. CreateObject recurses: each element becomes an object of its kind, named with the
 * module's prefix, given all its attributes as params and given its children in document order.
 * SetModuleCode takes an optional first name line off the code.
 */
#include "engine/script/qV_Module.h"

#include "engine/core/Log.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/data/qV_XmlLoad.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_PropertyCheck.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/qV_ModuleFormat.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    return qV_Field(kModuleFields, name);
}
} // namespace

#include <cstdio>

namespace {

const char* NonEmptyAttribute(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    // An empty attribute counts as absent, so an empty "_name" falls back to "name".
    return (v && *v) ? v : nullptr;
}

qV_Object* CreateObject(const tinyxml2::XMLElement* e, const std::string& prefix, const std::string& file,
                        int depth) {
    // The root object is depth 0, so levels 0 through 128 are built. An element at depth 129 is
    // skipped together with its whole subtree.
    if (depth > qV_Module::kMaxObjectDepth) {
        Log("[qV][Module] Warning: objects nested deeper than %d levels are skipped",
            qV_Module::kMaxObjectDepth);
        return nullptr;
    }
    const char* type = NonEmptyAttribute(e, Field("__type"));
    if (!type) type = e->Name();
    const char* name = NonEmptyAttribute(e, Field("_name"));
    // A missing name leaves the object named by the prefix alone.
    if (!name) name = e->Attribute(Field("name"));
    // Developer warnings about this element name its line.
    const qV_DevWhere where(qV_DevChecksOn() ? file + ":" + std::to_string(e->GetLineNum()) : std::string());
    qV_Object* object = CreateObjectOfType(type ? type : "");
    if (!object) {
        // The warning is given only for kinds that are not registered; a registered kind whose
        // creation fails is skipped silently.
        if (!TypeRegistry().count(type ? type : ""))
            qV_DevWarn(std::string("kind:") + (type ? type : ""),
                       std::string("<") + (type ? type : "") +
                           "> is no object kind (obj, spr, text, anim, partsys, video, grid, timer); the "
                           "element and what it holds are skipped.");
        return nullptr;
    }
    object->SetName(prefix + (name ? name : ""));
    qV_DataTable params;
    // Every attribute goes into the params, including "__type", "_name" and "name".
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
        params.SetString(a->Name(), a->Value());
    qV_CheckPropertyNames(*object, params);
    object->SetParams(params);
    // A text's string id is checked here, where the element's line is
    // known, rather than when it is first drawn.
    if (qV_DevChecksOn() && qV_Engine().strings && std::string_view(type) == "text") {
        qV_DataTable set;
        // The params are read back from the object after SetParams, so the check sees the values
        // the object actually holds.
        object->GetParams(set, true);
        const qV_Data* raw = set.Get("disprawtext");
        const qV_Data* text = set.Get("text");
        // Only a text whose "text" is set and whose "disprawtext" is not true is checked as a
        // string id.
        if (text && !(raw && raw->GetBool()))
            qV_DevWarnUnknownStringId(*qV_Engine().strings, text->GetString(),
                                      "text '" + object->GetName() + "' shows",
                                      "; or set disprawtext=\"1\" to show the text as it is.");
    }
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (qV_Object* child = CreateObject(c, prefix, file, depth + 1)) object->AttachChild(child);
    return object;
}

} // namespace

qV_Module::~qV_Module() {
    qV_Object::Destroy(root);
}

bool ParseModuleXml(qV_Module& module, const char* data, size_t size) {
    qV_XmlLoad xml;
    // Parse also checks that the root element is named "module"; a wrong root yields WrongRoot.
    switch (xml.Parse(data, size, module.path + ".xml", Field("module"), "module " + module.path + ".xml")) {
    case qV_XmlLoad::Loaded:
        break;
    case qV_XmlLoad::Unreadable:
        Log("[qV][Module] Error while parsing %s file: %s", module.path.c_str(), xml.error.c_str());
        return false;
    case qV_XmlLoad::WrongRoot:
        Log("[qV][Module] Error: %s file not valid module file", module.path.c_str());
        return false;
    // Any other parse result fails without a log line here.
    default:
        return false;
    }
    const tinyxml2::XMLElement* top = xml.root;
    const char* name = NonEmptyAttribute(top, Field("name"));
    // A missing or empty "name" names the module after its path.
    module.name = name ? name : module.path;
    const tinyxml2::XMLElement* objs = top->FirstChildElement(Field("objs"));
    const tinyxml2::XMLElement* first = objs ? objs->FirstChildElement() : nullptr;
    if (first) {
        // The previous root is destroyed before it is replaced. Without "objs" or without a child
        // element in it, the root is kept as it was.
        qV_Object::Destroy(module.root);
        module.root = CreateObject(first, module.prefix, module.path + ".xml", 0);
    }
    return true;
}

void SetModuleCode(qV_Module& module, std::string code) {
    // Formatted-scan rules: the space in the pattern matches any run of
    // white space, none included; the name ends at white space, cut at 63.
    char name[qV_Module::kMaxNameLength + 1] = {};
    // For example, "-- name=hud ui\nprint(1)" names the module "hud". The width 63 plus the
    // terminating zero fits the 64-byte buffer.
    if (std::sscanf(code.c_str(), "-- name=%63s", name) == 1) {
        module.name = name;
        const size_t lineEnd = code.find('\n');
        // The line feed stays, so error line numbers are the file's own.
        if (lineEnd != std::string::npos) code.erase(0, lineEnd);
    }
    module.code = std::move(code);
}
