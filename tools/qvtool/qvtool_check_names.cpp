// The names a game's modules and scripts give: object kinds, property
// names, resources, string ids and callback texts, as far as they are
// written literally.

#include "engine/core/qV_DevChecks.h"
#include "engine/scene/qV_ObjAnimation.h"
#include "engine/scene/qV_PropertyCheck.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/qV_Module.h"
#include "engine/script/qV_ScriptSyntax.h"
#include "tools/qvtool/qvtool_check_state.h"
#include "tools/qvtool/qvtool_luascan.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace qvtool {

namespace {

// Collects the key of each registry entry as the list of known object kinds, in the registry's own
// iteration order; it is used both for the "did you mean" hint and for the full list in messages.
std::vector<std::string> KindNames() {
    std::vector<std::string> kinds;
    for (const auto& entry : TypeRegistry())
        kinds.push_back(entry.first);
    return kinds;
}

// Joins the kinds with ", " and puts no separator before the first one, e.g. "spr, anim, text".
std::string KindList() {
    std::string list;
    for (const std::string& kind : KindNames())
        list += (list.empty() ? "" : ", ") + kind;
    return list;
}

// An exact, case-sensitive suffix test; a text shorter than the suffix never matches.
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The module name of a script: "-- name=scr" on its first line.
std::string ModuleName(const std::string& code) {
    // Only the first line is searched; with no newline, find gives npos and substr keeps the whole
    // code.
    const std::string head = code.substr(0, code.find('\n'));
    const size_t at = head.find("name=");
    std::string name;
    // The scan starts just past the five characters of "name="; when there is no "name=", it
    // starts at the end and the name stays empty. For "-- name=scr_2 x" it stops at the space and
    // gives "scr_2".
    for (size_t i = at == std::string::npos ? head.size() : at + 5; i < head.size(); ++i) {
        const char c = head[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') break;
        name += c;
    }
    // An empty name, or one that starts with a digit, falls back to "module".
    return name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) ? "module" : name;
}

} // namespace

void GameCheck::CheckStringId(const std::string& file, int line, const std::string& id) {
    // Skips the check when no string files were loaded, when the id is empty or a single space, or
    // when the id is known.
    if (!stringsLoaded_ || id.empty() || id == " " || stringIds_.count(id)) return;
    // Copies the set so qV_DidYouMean gets a vector of candidates.
    std::vector<std::string> known(stringIds_.begin(), stringIds_.end());
    Problem(file, line,
            "no string has the id \"" + id + "\"" + qV_DidYouMean(id, known) +
                ", so the text shows the id itself; add it to the string files or fix the id.");
}

void GameCheck::CheckProperty(const std::string& file, int line, const std::string& object,
                              const KnownObject& known, const std::string& key, const std::string& value,
                              bool literal) {
    // An empty list turns off the name test for this kind; binary_search needs the list to be
    // sorted.
    const std::vector<std::string>& properties = qV_KnownProperties(known.kind);
    // "_name" and "__type" are a module file's spelling of name and kind.
    if (!properties.empty() && key.rfind('_', 0) != 0 &&
        !std::binary_search(properties.begin(), properties.end(), key)) {
        // An empty result means no name is close enough to suggest.
        const std::string nearest = qV_NearestName(key, properties);
        // Complex animations take their resource's tag names as keys too.
        if (known.kind != "anim" || !nearest.empty())
            Problem(file, line,
                    "'" + object + "' (kind '" + known.kind + "') has no property '" + key + "'" +
                        (nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?") +
                        " It is ignored.");
        // Returns after an unknown key even when no message was written, so such a key never
        // reaches the value checks below.
        return;
    }
    // Values that are not literals, such as Lua expressions, cannot be checked.
    if (!literal) return;
    if (key == "endtrig" && !value.empty()) {
        const std::string error = qV_CallbackSyntaxError(value);
        if (!error.empty())
            Problem(file, line,
                    "the callback text \"" + value + "\" does not compile (" + error +
                        "), so it never runs; write a call such as \"scr.OnTick()\".");
    }
    // Only a text object that does not show raw text treats its text as a string id.
    if (key == "text" && known.kind == "text" && !known.rawText) CheckStringId(file, line, value);
    // Only a non-empty "res" value is checked as a resource.
    if (key != "res" || value.empty()) return;
    const std::string what = "'" + object + "' (" + known.kind + ") names the resource";
    // Each kind looks for its own suffixes; a kind not listed here gets no resource check.
    if (known.kind == "spr") Resource(file, line, what, value, {".png", ".jpg", ".xml"});
    if (known.kind == "anim") Resource(file, line, what, value, {".anm", ".xml"});
    if (known.kind == "partsys") Resource(file, line, what, value, {".prst", ".xml"});
    if (known.kind == "video") Resource(file, line, what, value, {".ogg"});
    if (known.kind == "grid") Resource(file, line, what, value, {".xml"});
    if (known.kind == "text") Resource(file, line, what, value, {".qvfnt"});
}

// A name that is neither an animation kind ("scale_xy") nor a property of
// the object's kind quietly animates nothing.
void GameCheck::CheckAnimatedProperty(const std::string& file, int line, const std::string* object,
                                      const std::string* property) {
    // A null object (its argument is not a literal) or an object that was never declared ends the
    // check here.
    const auto found = object ? objects_.find(*object) : objects_.end();
    // Names that AnimKindFromName recognises as an animation kind are fine; only the Anim_Param
    // fallback is checked against the properties.
    if (found == objects_.end() || !property || AnimKindFromName(*property) != Anim_Param) return;
    const std::string& kind = found->second.kind;
    const std::vector<std::string>& properties = qV_KnownProperties(kind);
    if (properties.empty() || std::binary_search(properties.begin(), properties.end(), *property)) return;
    const std::string nearest = qV_NearestName(*property, properties);
    // Complex animations animate their resource's tags too.
    if (kind == "anim" && nearest.empty()) return;
    Problem(file, line,
            "qv.obj.Animate on '" + *object + "': '" + *property +
                "' is neither an animation kind nor a property of kind '" + kind + "', so nothing moves" +
                (nearest.empty() ? std::string(".") : "; did you mean '" + nearest + "'?"));
}

void GameCheck::CheckObjects(const std::string& file, const void* node, int depth) {
    const auto* e = static_cast<const tinyxml2::XMLElement*>(node);
    // Elements deeper than the module limit are dropped without a message, together with
    // everything below them.
    if (depth > qV_Module::kMaxObjectDepth) return;
    const char* typeAttribute = e->Attribute("__type");
    // A non-empty "__type" overrides the element name as the kind.
    const std::string kind = typeAttribute && *typeAttribute ? typeAttribute : e->Name();
    const char* nameAttribute = e->Attribute("_name");
    // "_name" is used first; if it is missing or empty, "name" is used.
    if (!nameAttribute || !*nameAttribute) nameAttribute = e->Attribute("name");
    const std::string name = nameAttribute ? nameAttribute : "";
    const int line = e->GetLineNum();
    // An unknown kind is reported once, and its children are not visited.
    if (!TypeRegistry().count(kind)) {
        Problem(file, line,
                "<" + kind + "> is no object kind" + qV_DidYouMean(kind, KindNames()) + " (" + KindList() +
                    "); the element and what it holds are skipped.");
        return;
    }
    KnownObject known{kind, e->BoolAttribute("disprawtext", false)};
    // Stops recording at 200000 objects; a name that repeats overwrites the earlier object's kind.
    if (!name.empty() && objects_.size() < 200000) objects_[name] = known;
    // Every attribute goes through CheckProperty as a literal, including "_name" and "__type",
    // which it skips because of their leading underscore.
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
        CheckProperty(file, line, name, known, a->Name(), a->Value(), true);
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        CheckObjects(file, c, depth + 1);
}

void GameCheck::CheckModuleXml(const std::string& name) {
    std::vector<uint8_t> bytes;
    // Read reports its own problem when it fails.
    if (!Read(name, bytes)) return;
    tinyxml2::XMLDocument document;
    // A file that does not parse is left without a message here.
    if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS)
        return;
    const tinyxml2::XMLElement* module = document.FirstChildElement("module");
    if (!module) return;
    const tinyxml2::XMLElement* objs = module->FirstChildElement("objs");
    // Only the direct children of <module><objs> are roots; CheckObjects recurses from each of
    // them.
    for (const auto* e = objs ? objs->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        CheckObjects(name, e, 0);
}

void GameCheck::CheckModules() {
    // Module files live beside their code: "mod_x.xml" with "mod_x.lua".
    for (const std::string& name : files_)
        if (EndsWith(name, ".xml") &&
            (Has(name.substr(0, name.size() - 4) + ".lua") || name.find("/mod_") != std::string::npos))
            CheckModuleXml(name);
}

void GameCheck::CheckScript(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!Read(name, bytes)) return;
    const std::string code(bytes.begin(), bytes.end());
    // The file alone first, so a message names its own lines, not the end
    // of the wrapper the engine puts around it.
    std::string syntax = qV_ScriptSyntaxError(code, "@" + name);
    // The module-wrapper check runs only after the plain file compiles on its own.
    if (syntax.empty()) syntax = qV_ModuleSyntaxError(code, ModuleName(code), name);
    if (!syntax.empty()) {
        // "assets/scr/mod_scr.lua:4: message"
        const std::string head = name + ":";
        int line = 0;
        std::string text = syntax;
        if (syntax.rfind(head, 0) == 0 && std::sscanf(syntax.c_str() + head.size(), "%d", &line) == 1)
            text = syntax.substr(syntax.find(": ", head.size()) + 2);
        Problem(name, line, text + "; the module does not load.");
        // A script that fails to compile gets no call checks.
        return;
    }
    // objects_ holds the module objects, since CheckModules runs first, and the Create calls seen
    // so far; a Set call that comes before its object's Create is not checked.
    for (const LuaCall& call : ScanQvCalls(code)) {
        // Gives the text of argument i only when it is a literal, and null otherwise.
        const auto literal = [&](size_t i) -> const std::string* {
            return i < call.arguments.size() && call.arguments[i].literal ? &call.arguments[i].text : nullptr;
        };
        if (call.function == "qv.obj.Create") {
            const std::string* object = literal(0);
            const std::string* kind = literal(1);
            // An unknown kind is reported and the object is not recorded.
            if (kind && !TypeRegistry().count(*kind))
                Problem(name, call.line,
                        "qv.obj.Create: '" + *kind + "' is no object kind" +
                            qV_DidYouMean(*kind, KindNames()) + " (" + KindList() + ").");
            else if (object && kind && objects_.size() < 200000)
                objects_[*object] = KnownObject{*kind, false};
        } else if (call.function == "qv.obj.Set") {
            const std::string* object = literal(0);
            const auto found = object ? objects_.find(*object) : objects_.end();
            // Checks only calls on a known object whose second argument is a table constructor.
            if (found == objects_.end() || call.arguments.size() < 2 || !call.arguments[1].table) continue;
            KnownObject known = found->second;
            // Marks the object as raw text before any key is checked, so the check does not depend
            // on where "disprawtext" appears in the table.
            for (const LuaTableKey& key : call.arguments[1].keys)
                if (key.name == "disprawtext") known.rawText = true;
            for (const LuaTableKey& key : call.arguments[1].keys)
                CheckProperty(name, key.line, *object, known, key.name, key.value, key.literalValue);
        } else if (call.function == "qv.obj.Animate") {
            CheckAnimatedProperty(name, call.line, literal(0), literal(1));
        } else if (call.function == "qv.snd.Play") {
            if (const std::string* sound = literal(0))
                Resource(name, call.line, "qv.snd.Play names the sound", *sound, {".ogg"});
        } else if (call.function == "qv.strings.Get") {
            if (const std::string* id = literal(0)) CheckStringId(name, call.line, *id);
        }
    }
}

void GameCheck::CheckScripts() {
    // Walks every ".lua" file in the listed set.
    for (const std::string& name : files_)
        if (EndsWith(name, ".lua")) CheckScript(name);
}

} // namespace qvtool
