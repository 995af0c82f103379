#include "tools/qvapidoc/qvapidoc_write.h"
#include "tools/qvapidoc/qvapidoc_formats.h"

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/particles/qV_PartSysRecords.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_PropertyCheck.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/qV_ScriptHub.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace qvapidoc {
namespace {

// Table cells hold no line breaks or bars.
std::string Cell(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out.empty() ? "—" : out;
}

std::string TypeOf(const qV_Data& value) {
    switch (value.GetKind()) {
    case Data_ScriptFunction:
        return "function";
    case Data_Int:
    case Data_Long:
        return "int";
    case Data_Float:
    case Data_Double:
        return "number";
    case Data_Bool:
        return "bool";
    case Data_String:
        return "string";
    case Data_Array:
    case Data_Table:
        return "table";
    default:
        return "any";
    }
}

std::string DefaultOf(const qV_Data& value) {
    switch (value.GetKind()) {
    case Data_ScriptFunction:
        return "none";
    case Data_Float:
    case Data_Double: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value.GetFloat());
        return text;
    }
    case Data_Bool:
        return value.GetBool() ? "true" : "false";
    case Data_String:
        return "\"" + value.GetString() + "\"";
    default:
        return value.GetString();
    }
}

struct Split {
    std::string main;
    std::vector<std::string> aliases;
};

Split SplitNames(const std::string& names) {
    Split split;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        if (split.main.empty())
            split.main = token;
        else
            split.aliases.push_back(token);
        token.clear();
    };
    for (const char c : names) {
        if (c == ';' || c == ' ')
            flush();
        else
            token += c;
    }
    flush();
    return split;
}

std::string Namespace(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void WriteFunctions(std::ostringstream& out, std::vector<std::string>& missing) {
    out << "## Script functions\n\n"
           "Arguments are given in order; \"0/1\" means a number used as a flag. A callback is a function or "
           "a "
           "line of code as text (\"scr.OnTick()\"). The older global names in the Also column call the same "
           "function.\n";
    std::map<std::string, std::vector<const qV_RegisteredFunction*>> byNamespace;
    for (const qV_RegisteredFunction& f : qV_Engine().scriptHub->RegisteredFunctions())
        byNamespace[Namespace(SplitNames(f.names).main)].push_back(&f);
    for (const auto& [space, functions] : byNamespace) {
        out << "\n### " << space << "\n\n"
            << "| Function | Also | Arguments | Returns | What it does | Logs |\n|---|---|---|---|---|---|\n";
        for (const qV_RegisteredFunction* f : functions) {
            const Split names = SplitNames(f->names);
            std::string aliases;
            for (const std::string& alias : names.aliases)
                aliases += (aliases.empty() ? "" : ", ") + alias;
            const qV_FunctionDoc& d = f->doc;
            if (!*d.args || !*d.returns || !*d.does || !*d.errors)
                missing.push_back("function " + names.main);
            out << "| `" << names.main << "` | " << Cell(aliases) << " | " << Cell(d.args) << " | "
                << Cell(d.returns) << " | " << Cell(d.does) << " | " << Cell(d.errors) << " |\n";
        }
    }
}

const qV_PropertyDoc* FindDoc(std::span<const qV_PropertyDoc> docs, const std::string& name) {
    for (const qV_PropertyDoc& d : docs)
        if (name == d.name) return &d;
    return nullptr;
}

void WriteKinds(std::ostringstream& out, std::vector<std::string>& missing,
                std::vector<std::pair<std::string, std::string>>& callbacks) {
    out << "\n## Object kinds and properties\n\n"
           "Create objects with `qv.obj.Create(name, kind)` or as elements of a module's XML (attributes are "
           "properties); set properties with `qv.obj.Set`, read them with `qv.obj.Get`, animate numbers with "
           "`qv.obj.Animate`. Defaults are those of a new object. Every kind has the properties of `obj`; "
           "each "
           "other kind lists only its own.\n";
    const std::span<const qV_PropertyDoc> common = qV_Object::PropertyDocs();
    std::set<std::string> commonNames;
    for (const qV_PropertyDoc& d : common)
        commonNames.insert(d.name);
    std::vector<std::string> kinds;
    for (const auto& entry : TypeRegistry())
        kinds.push_back(entry.first);
    // "obj" first: the others refer to it.
    std::stable_partition(kinds.begin(), kinds.end(), [](const std::string& k) { return k == "obj"; });
    for (const std::string& kind : kinds) {
        const qV_KindDoc* kindDoc = ObjectTypeDoc(kind);
        if (!kindDoc || !*kindDoc->does) missing.push_back("kind " + kind);
        const std::span<const qV_PropertyDoc> own =
            kind == "obj" ? common : (kindDoc ? kindDoc->properties : std::span<const qV_PropertyDoc>());
        out << "\n### " << kind << "\n\n" << (kindDoc ? kindDoc->does : "") << "\n\n";
        qV_DataTable sample;
        if (std::unique_ptr<qV_Object> object = TypeRegistry().at(kind)()) object->GetParams(sample, true);
        // Documented keys in their table's order, then any the object has
        // that no table describes (which fails the check).
        std::vector<std::string> names;
        for (const qV_PropertyDoc& d : own)
            names.emplace_back(d.name);
        for (const std::string& name : qV_KnownProperties(kind))
            if (!FindDoc(own, name) && (kind == "obj" || !commonNames.count(name))) names.push_back(name);
        if (names.empty()) {
            out << "No properties beyond those of `obj`.\n";
            continue;
        }
        out << "| Property | Type | Default | What it does |\n|---|---|---|---|\n";
        for (const std::string& name : names) {
            const qV_PropertyDoc* d = FindDoc(own, name);
            if (!d || !*d->does) missing.push_back("property " + kind + "." + name);
            const qV_Data* value = sample.Get(name);
            const std::string type = value ? TypeOf(*value) : (d && *d->type ? d->type : "any");
            out << "| `" << name << "` | " << type << " | " << Cell(value ? DefaultOf(*value) : "") << " | "
                << Cell(d ? d->does : "") << " |\n";
            if (type == "function" && d)
                callbacks.emplace_back(kind == "obj" ? name : kind + "." + name, d->does);
        }
    }
}

void WriteCallbacks(std::ostringstream& out,
                    const std::vector<std::pair<std::string, std::string>>& callbacks) {
    out << "\n## Callbacks\n\n"
           "Properties that hold a function (or a line of code as text) the engine calls. Each gets one "
           "argument, a table whose `sender` is the object's name. An error inside is logged with the game's "
           "file and line; with `--dev` it is also shown on screen. The callbacks of `qv.obj.Animate`, "
           "`qv.obj.anim.Play`, `qv.obj.vid.Play` and `qv.obj.grid.Play` are called the same way; "
           "`qv.msg.Subscribe` handlers get the message's params table.\n\n"
           "| Property | When it is called |\n|---|---|\n";
    for (const auto& [name, does] : callbacks)
        out << "| `" << name << "` | " << Cell(does) << " |\n";
}

void WriteMessages(std::ostringstream& out, std::vector<std::string>& missing) {
    out << "\n## Messages\n\n"
           "Every message name is also a global holding its own name, so "
           "`qv.msg.Subscribe(Command_ShowSubtitles, "
           "f)` and `qv.msg.Subscribe(\"Command_ShowSubtitles\", f)` are the same. Scripts may send and "
           "subscribe "
           "to names of their own.\n\n"
           "| Message | Meaning |\n|---|---|\n";
    for (const auto& [name, id] : MessageIdRegistry()) {
        if (!id || name.empty()) continue;
        if (!*id->Description()) missing.push_back("message " + name);
        out << "| `" << name << "` | " << Cell(id->Description()) << " |\n";
    }
}

void WriteParticleCurves(std::ostringstream& out, std::vector<std::string>& missing) {
    out << "\n## Particle curves (particle XML, type \"rnd\")\n\n"
           "A particle file has the root `<ps type=\"rnd\" ver=\"1.3\">` with one `<emit>` per emitter "
           "(attributes `name`, `playing`, `loop`, `res` for the picture or atlas, `frame_index`, "
           "`lifetime`, "
           "`blendmode`). Each curve is an element holding points `<p t=\"0..1\" v=\"value\"/>` over the "
           "emitter's life (in `<emit>`) or the particle's life (in `<particles>`), with an optional `delta` "
           "attribute for a random spread. A curve that is absent keeps the default, except that a missing "
           "scale curve leaves particles invisible.\n\n"
           "| Element | In | Default | What it does |\n|---|---|---|---|\n";
    for (const SEmitter::CurveEntry& curve : SEmitter::Curves()) {
        if (!curve.does || !*curve.does) missing.push_back(std::string("particle curve ") + curve.xmlName);
        char value[32];
        std::snprintf(value, sizeof value, "%g", curve.defaultValue);
        out << "| `" << curve.xmlName << "` | " << (curve.particle ? "`<particles>`" : "`<emit>`") << " | "
            << value << " | " << Cell(curve.does ? curve.does : "") << " |\n";
    }
}

} // namespace

std::string WriteReference(std::vector<std::string>& missing) {
    qV_EngineServicesScope services(Service_Messages | Service_Scripts | Service_Types);
    std::ostringstream out;
    out << "# Script and content reference\n\n"
           "<!-- Written by tools/qvapidoc from the engine's registration tables; do not edit. After "
           "changing "
           "a registration or its description run `cmake --build build --target api-doc`. -->\n\n"
           "Everything a game's scripts can call, every object kind with its properties, the callbacks, the "
           "messages, the particle file's curves and every resource file's fields, as the engine reads them. "
           "How to use them, step by "
           "step: [authoring.md](authoring.md).\n\n";
    if (!services.Ok() || !qV_Engine().scriptHub) {
        missing.push_back("(the engine's services could not be created)");
        return out.str();
    }
    std::vector<std::pair<std::string, std::string>> callbacks;
    WriteFunctions(out, missing);
    WriteKinds(out, missing, callbacks);
    WriteCallbacks(out, callbacks);
    WriteMessages(out, missing);
    WriteParticleCurves(out, missing);
    WriteResourceFormats(out, missing);
    return out.str();
}

} // namespace qvapidoc
