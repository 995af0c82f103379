// What the game's resource files name: pictures and atlases of animations,
// grids and particle systems, found the way the engine resolves them; and
// the string ids of each string file's languages, compared.

#include "engine/anim/qV_AnimFormats.h"
#include "engine/data/qV_StringsFormat.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/particles/qV_ParticleFormat.h"
#include "engine/scene/qV_GridFormat.h"
#include "tools/qvtool/qvtool_check_state.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qvtool {

namespace {

using tinyxml2::XMLElement;

// The names the engine's readers read, through the same tables.
template <std::size_t N> consteval const char* In(const qV_FormatField (&table)[N], std::string_view name) {
    // Runs at compile time and gives the name the engine's reader uses for `name` in its table.
    return qV_Field(table, name);
}

// The nesting limit for <obj> elements inside complex animations.
constexpr int kMaxDepth = 64;

std::string FolderOf(const std::string& file) {
    // "assets/anim/a.xml" gives "assets/anim/", with its slash; a name with no slash gives "".
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string Text(const XMLElement& e, const char* name) {
    // A missing attribute reads as "".
    const char* text = e.Attribute(name);
    return text ? text : "";
}

// Particle and complex animation pictures: relative to the file's folder
// unless they start with "assets/"; backslashes are slashes.
std::string Resolved(std::string name, const std::string& folder) {
    std::replace(name.begin(), name.end(), '\\', '/');
    // "fx\\spark" in "assets/anim/" becomes "assets/anim/fx/spark"; a name that starts with
    // "assets/" is kept as it is.
    return name.rfind("assets/", 0) == 0 ? name : folder + name;
}

bool EndsWithXml(const std::string& name) {
    // The name must be longer than ".xml" itself; the suffix test ignores case.
    if (name.size() <= 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".xml";
}

// The two-letter language of "BASE_xx.xml", or nothing.
std::string LanguageOf(const std::string& file, const std::string& base) {
    const std::string prefix = base + "_";
    // With base "assets/str/strings", only "assets/str/strings_de.xml" fits: the prefix, then two
    // letters, then ".xml". "strings_DE.xml" fails the lower-case test.
    if (file.size() != prefix.size() + 6 || file.rfind(prefix, 0) != 0 || !EndsWithXml(file)) return {};
    const std::string language = file.substr(prefix.size(), 2);
    for (const char c : language)
        if (!std::islower(static_cast<unsigned char>(c))) return {};
    return language;
}

} // namespace

void GameCheck::Picture(const std::string& file, int line, const std::string& what, const std::string& base,
                        bool atlas, bool image, bool fromAssets) {
    // Stops looking once the problem count is past kMaxCheckedFiles.
    if (base.empty() || report_.problems.size() > kMaxCheckedFiles) return;
    if (qV_PathRules::ClimbsOut(base)) {
        Problem(file, line,
                what + " \"" + base +
                    "\", but the engine reads no path with \"..\" in it; keep the picture in this file's "
                    "folder or below" +
                    (fromAssets ? ", or name it from the game's root (\"assets/...\")." : "."));
        return;
    }
    // An atlas may be named with its ".xml", as the engine accepts.
    if (atlas && EndsWithXml(base) && Has(base)) return;
    // An atlas that may also be a picture tries xml, png and jpg; an atlas alone tries xml; a
    // picture alone tries png and jpg.
    if (atlas && image)
        Resource(file, line, what, base, {".xml", ".png", ".jpg"});
    else if (atlas)
        Resource(file, line, what, base, {".xml"});
    else
        Resource(file, line, what, base, {".png", ".jpg"});
}

void GameCheck::CheckComplexObjects(const std::string& file, const void* node, int depth) {
    const auto* objs = static_cast<const XMLElement*>(node);
    // Deeper nesting is dropped without a message.
    if (depth > kMaxDepth) return;
    const std::string folder = FolderOf(file);
    for (const XMLElement* o = objs->FirstChildElement("obj"); o; o = o->NextSiblingElement("obj")) {
        const std::string res = Text(*o, "res");
        // An object with a <ps> child has its emitters checked; an object holding <text> names no
        // picture.
        if (const XMLElement* ps = o->FirstChildElement("ps"))
            CheckEmitterPictures(file, ps, folder);
        else if (!o->FirstChildElement("text") && !res.empty())
            Picture(file, o->GetLineNum(), "the object '" + Text(*o, "name") + "' names the picture",
                    Resolved(res, folder), true, true, true);
        // Recurses into <obj> elements nested directly inside this object.
        CheckComplexObjects(file, o, depth + 1);
    }
}

void GameCheck::CheckEmitterPictures(const std::string& file, const void* node, const std::string& folder) {
    const auto* root = static_cast<const XMLElement*>(node);
    // An "xal" system is the legacy engine's format.
    const bool legacy = Text(*root, In(kParticleFields, "type")) == "xal";
    for (const XMLElement* e = root->FirstChildElement(In(kParticleFields, "emit")); e;
         e = e->NextSiblingElement(In(kParticleFields, "emit"))) {
        const std::string res = Text(*e, In(kParticleFields, "res"));
        // The legacy engine reads its pictures by their full names.
        if (legacy) {
            // The name is used without resolving it, and only as a picture.
            Picture(file, e->GetLineNum(), "the emitter names the picture", res, false, true, true);
            continue;
        }
        Picture(file, e->GetLineNum(), "the emitter names the picture", Resolved(res, folder), true, true,
                true);
        const XMLElement* mask = e->FirstChildElement(In(kParticleFields, "mask"));
        if (const XMLElement* delta = e->FirstChildElement(In(kParticleFields, "delta")))
            mask = delta->NextSiblingElement(In(kParticleFields, "mask"));
        if (mask)
            Picture(file, mask->GetLineNum(), "the emitter's mask names the picture",
                    Resolved(Text(*mask, In(kParticleFields, "res")), folder), true, true, true);
    }
}

void GameCheck::CheckXmlReferences(const std::string& file, const void* node) {
    const auto* root = static_cast<const XMLElement*>(node);
    const std::string folder = FolderOf(file);
    const std::string rootName = root->Name();
    if (rootName == In(kAnimationRootFields, "animation")) {
        const std::string type = Text(*root, In(kAnimationRootFields, "type"));
        // A frame animation names only an atlas, relative to its own folder.
        if (type == "frame") {
            Picture(file, root->GetLineNum(), "the animation names the atlas",
                    folder + Text(*root, In(kFrameAnimFields, "frame_texture")), true, false);
        } else if (type == "complex") {
            if (const XMLElement* objs = root->FirstChildElement("objs")) CheckComplexObjects(file, objs, 0);
        } else if (type.empty() && root->Attribute(In(kAnimationRootFields, "version"))) {
            const XMLElement* objects = root->FirstChildElement(In(kFlashAnimFields, "objects"));
            for (const XMLElement* o = objects ? objects->FirstChildElement(In(kFlashAnimFields, "object"))
                                               : nullptr;
                 o; o = o->NextSiblingElement(In(kFlashAnimFields, "object"))) {
                const std::string kind = Text(*o, In(kFlashAnimFields, "type"));
                // Only texture objects name pictures: "frametexture" names an atlas and "texture"
                // names an image.
                if (kind != "texture" && kind != "frametexture") continue;
                Picture(file, o->GetLineNum(), "the animation's object names the picture",
                        folder + Text(*o, In(kFlashAnimFields, "res")), kind == "frametexture",
                        kind == "texture");
            }
        }
    } else if (rootName == In(kGridFields, "grid")) {
        // A grid's texture may be an atlas or a picture.
        Picture(file, root->GetLineNum(), "the grid names the picture",
                folder + Text(*root, In(kGridFields, "texture")), true, true);
    } else if (rootName == In(kParticleFields, "ps")) {
        CheckEmitterPictures(file, root, folder);
    }
}

bool GameCheck::ReadStringIds(const std::string& file, std::map<std::string, int>& ids) {
    std::vector<uint8_t> bytes;
    if (!Read(file, bytes)) return false;
    tinyxml2::XMLDocument document;
    // A failed parse returns false with no message here.
    if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS)
        return false; // the format check reports it
    const XMLElement* strings = document.FirstChildElement(In(kStringsFields, "strings"));
    for (const XMLElement* table = strings ? strings->FirstChildElement(In(kStringsFields, "table"))
                                           : nullptr;
         table; table = table->NextSiblingElement(In(kStringsFields, "table")))
        for (const XMLElement* row = table->FirstChildElement(In(kStringsFields, "row")); row;
             row = row->NextSiblingElement(In(kStringsFields, "row")))
            if (const XMLElement* id = row->FirstChildElement(In(kStringsFields, "id")); id && id->GetText())
                ids.emplace(id->GetText(), id->GetLineNum());
    // True even when the file holds no ids.
    return true;
}

void GameCheck::CompareLanguages(const std::string& base) {
    const std::string baseFile = base + ".xml";
    std::map<std::string, int> baseIds;
    // Without a readable base file, no language file is compared.
    if (!Has(baseFile) || !ReadStringIds(baseFile, baseIds)) return;
    for (const std::string& file : files_) {
        // Only files named "BASE_xx.xml" are compared.
        if (LanguageOf(file, base).empty()) continue;
        std::map<std::string, int> ids;
        if (!ReadStringIds(file, ids)) continue;
        // The count is per language file and shared by both directions, so each file gets at most
        // 100 messages.
        size_t reported = 0;
        for (const auto& [id, line] : baseIds)
            if (!ids.count(id) && ++reported <= 100)
                Problem(baseFile, line,
                        "the string \"" + id + "\" has no row in " + file +
                            ", so users of that language see this file's text; add it there.");
        // Ids that appear only in the language file are reported in that file.
        for (const auto& [id, line] : ids)
            if (!baseIds.count(id) && ++reported <= 100)
                Problem(file, line,
                        "the string \"" + id + "\" is not in " + baseFile +
                            ", so users of every other language see the id itself; add it there or fix "
                            "the id.");
    }
}

} // namespace qvtool
