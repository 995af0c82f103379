#pragma once

#include "engine/data/qV_FormatField.h"

// A module's object file ("mod_NAME.xml", root "module"): the fields its
// reader (qV_ModuleXml.cpp) names and the reference lists. Every other
// attribute of an object element is a property of its kind.
inline constexpr qV_FormatField kModuleFields[] = {
    {"(file)", "module", "element", "—", "The root: a module's objects."},
    {"module", "name", "string", "the file's path", "The module's name."},
    {"module", "objs", "element", "—",
     "Its first child element is the module's root object; the others are ignored."},
    {"objs", "(kind)", "element", "—",
     "An object: the element's name is its kind (`obj`, `spr`, `text`, `anim`, `partsys`, `video`, "
     "`grid`, `timer`), its attributes are properties (see Object kinds), its child elements are its "
     "children."},
    {"(kind)", "__type", "string", "the element's name",
     "The object's kind, when given, instead of the element's name."},
    {"(kind)", "_name", "string", "`name`",
     "The object's name, when given and not empty, instead of `name`."},
    {"(kind)", "name", "string", "empty", "The object's name (with the module's prefix)."},
};
