/*
 * Writes the resource format part of the API document as Markdown tables. Formats() holds one
 * static description per file format, each pointing at a list of field rows; the complex
 * animation's list is assembled once from hand-written rows around rows generated from the
 * engine's object and text field tables. Numbers turned into text are kept in a static set so the
 * rows' character pointers stay valid for the program's life. WriteResourceFormats writes an
 * introduction, each format's table, then a table of the legacy particle numbers whose
 * descriptions are composed from their names, and appends a note to missing for every row lacking
 * a type or a description.
 */
#include "tools/qvapidoc/qvapidoc_formats.h"

#include "engine/anim/qV_AnimFormats.h"
#include "engine/anim/qV_ComplexAnimObjectFields.h"
#include "engine/anim/qV_ComplexAnimTextFields.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/data/qV_StringsFormat.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleFormat.h"
#include "engine/render/qV_AtlasFormat.h"
#include "engine/scene/qV_GridFormat.h"
#include "engine/script/qV_ModuleFormat.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace qvapidoc {
namespace {

// The complex animation's rows around those its tables give: the elements
// and the records without a table of their own (functions, tracks, keys).
constexpr qV_FormatField kComplexAnimHead[] = {
    {"(file)", "animation", "element", "—", "The root, with `type=\"complex\"`."},
    {"animation", "calc_type", "0/1", "0",
     "1: each object's draw offset moves its children too (offsets are carried down the tree)."},
    {"animation", "objs", "element", "—", "Holds the tree of objects the functions animate."},
    {"objs", "obj", "element", "—", "One object; `<obj>` children are its children, drawn over it."},
};

// The text element, and its font (a file name here, an id into the file's
// font list in the binary form), which the text table leaves out.
constexpr qV_FormatField kComplexAnimText[] = {
    {"obj", "text", "element", "—", "The object is a text; its attributes style it."},
    {"text", "fname", "string", "empty", "The font file."},
};

// Rows that follow the generated ones: an object's dependency and particle elements, then the
// functions with their tracks, keys, grid triangles and vertices.
constexpr qV_FormatField kComplexAnimTail[] = {
    {"obj", "depend_params", "element", "—",
     "Each attribute names a channel (as `tp`, or `blend_mode`, `offset_x`, `offset_y`); 1 makes the "
     "object take that value from its parent."},
    {"obj", "ps", "element", "—",
     "The object is a particle system: the element holds it as a particle file does (`<emit>` ...)."},
    {"ps", "is_particle_free", "0/1", "0", "1: particles stay where they were born when the object moves."},
    {"ps", "is_ps_process_loop", "0/1", "0", "1: the system keeps running after the function ends."},
    {"animation", "funcs", "element", "—",
     "Holds the functions, played by `qv.obj.anim.Play(name, function)`."},
    {"funcs", "func", "element", "—", "One function: keyed tracks for some of the objects."},
    {"func", "name", "string", "empty", "The function's name."},
    {"func", "loop", "0/1", "0", "1 plays the function over and over."},
    {"func", "obj", "element", "—", "The tracks of one object (`name` names it; unknown names are skipped)."},
    {"obj (in func)", "ps", "element", "—",
     "In a function: `ps_fr_index`, the particle system's starting frame."},
    {"ps", "ps_fr_index", "int", "0", "The frame the object's particle system starts at."},
    {"obj (in func)", "anim", "element", "—", "One track: keys for one channel."},
    {"anim", "tp", "string", "empty",
     "The channel: pos_x, pos_y, scale_x, scale_y, angle (degrees), alpha, color_r, color_g, color_b "
     "(0 to 255), frame, grid, text, crop_rect."},
    {"anim", "loop", "0/1", "0", "1 repeats the track."},
    {"anim", "loop_frame", "int", "0", "The key a loop goes back to."},
    {"anim", "triangles", "element", "—",
     "A grid track's mesh: `<tr v0=\"\" v1=\"\" v2=\"\"/>` per triangle."},
    {"triangles", "tr", "element", "—", "One triangle."},
    {"tr", "v0", "int", "0", "The triangle's first vertex (its index in each key's `<vertexs>`)."},
    {"tr", "v1", "int", "0", "Its second vertex."},
    {"tr", "v2", "int", "0", "Its third vertex."},
    {"anim", "fr", "element", "—", "One key."},
    {"fr", "t", "number", "0", "The key's time in seconds."},
    {"fr", "v", "number or text", "0", "The value (a text track's text)."},
    {"fr", "i", "int", "0",
     "Easing to the next key: 0 linear, 1 in, 2 out, 3 in-out; others curve by the handles."},
    {"fr", "fm_t", "number", "`t`", "Handle leaving the key: time."},
    {"fr", "fm_v", "number", "`v`", "Handle leaving the key: value."},
    {"fr", "bm_t", "number", "`t`", "Handle entering the key: time."},
    {"fr", "bm_v", "number", "`v`", "Handle entering the key: value."},
    {"fr", "tag", "string", "empty", "A tag by which a script sets the key's value."},
    {"fr", "vertexs", "element", "—",
     "A grid key's vertices, in order: `<v x=\"\" y=\"\" tu=\"\" tv=\"\"/>`."},
    {"vertexs", "v", "element", "—", "One vertex."},
    {"v", "x", "number", "0", "Horizontal position."},
    {"v", "y", "number", "0", "Vertical position."},
    {"v", "tu", "number", "0", "Horizontal picture coordinate, 0 to 1."},
    {"v", "tv", "number", "0", "Vertical picture coordinate, 0 to 1."},
};

// A text the rows point at for the program's life.
const char* Kept(const std::string& text) {
    // Inserting into a std::set never moves existing elements, and inserting a text already
    // present returns the stored one, so every pointer handed out stays valid and equal texts
    // share one copy.
    static std::set<std::string> kept;
    return kept.insert(text).first->c_str();
}

const char* NumberText(float value) {
    char text[32];
    // "%g" gives the shortest usual form: 0.5 becomes "0.5", 1 becomes "1", and 1000000 becomes
    // "1e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return Kept(text);
}

// A row per attribute of the object table, in its order.
void AddObjectRows(std::vector<qV_FormatField>& rows) {
    using F = SAnimObjectField;
    for (const F& field : qV_AnimObjectFields()) {
        // Fields marked XmlNone have no XML attribute and so get no row.
        if (field.xml == F::XmlNone) continue;
        // The type column comes from the member pointer's type: strings, 0/1 for bools, number for
        // floats unless the field is read as an integer, and int for anything else.
        const char* type = std::visit(
            [&](auto member) -> const char* {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, std::string SAnimObject::*>) return "string";
                if constexpr (std::is_same_v<M, bool SAnimObject::*>) return "0/1";
                if constexpr (std::is_same_v<M, float SAnimObject::*> ||
                              std::is_same_v<M, float SCropRect::*>)
                    return field.xml == F::XmlInteger ? "int" : "number";
                return "int";
            },
            field.member);
        // Text members have no numeric default, so their default cell reads "empty".
        const bool text = std::holds_alternative<std::string SAnimObject::*>(field.member);
        rows.push_back(
            {"obj", field.xmlName, type, text ? "empty" : NumberText(field.xmlDefault), field.does});
    }
}

// A row per attribute or child element of the text table, in its order.
void AddTextRows(std::vector<qV_FormatField>& rows) {
    using F = STextSettingsField;
    for (const F& field : qV_TextSettingsFields()) {
        if (field.xml == F::XmlNone) continue;
        // A presence field is a child element that matters by being there; it is listed as an
        // element with no default.
        if (field.xml == F::XmlPresence) {
            rows.push_back({"text", field.xmlElement, "element", "—", field.does});
            continue;
        }
        const char* type = std::holds_alternative<bool STextSettings::*>(field.member)    ? "0/1"
                           : std::holds_alternative<float STextSettings::*>(field.member) ? "number"
                                                                                          : "int";
        // XmlKept fields default to the text's own value, XmlOnUnlessOther ones to 1, and the rest
        // to their numeric default.
        const char* defaultValue = field.xml == F::XmlKept            ? "the text's"
                                   : field.xml == F::XmlOnUnlessOther ? "1"
                                                                      : NumberText(field.xmlDefault);
        rows.push_back(
            {field.xmlElement ? field.xmlElement : "text", field.xmlName, type, defaultValue, field.does});
    }
}

// The order follows the file: the root and tree, an object's attributes, its text element, the
// text's settings, then the tail rows.
std::vector<qV_FormatField> MakeComplexAnimRows() {
    std::vector<qV_FormatField> rows(std::begin(kComplexAnimHead), std::end(kComplexAnimHead));
    AddObjectRows(rows);
    rows.insert(rows.end(), std::begin(kComplexAnimText), std::end(kComplexAnimText));
    AddTextRows(rows);
    rows.insert(rows.end(), std::begin(kComplexAnimTail), std::end(kComplexAnimTail));
    return rows;
}

std::span<const qV_FormatDoc> Formats() {
    // Built once on the first call; ComplexAnimFields() is called while it initialises, which
    // builds those rows at that point.
    static const qV_FormatDoc kFormats[] = {
        {"Configuration", "`assets/config.json`",
         "A JSON object. The engine reads these keys under `\"Quovix\"`; any other key is the game's own, "
         "read with `qv.config.GetData`.",
         kConfigFields},
        {"Strings",
         "the files named by `\"Quovix.strings\"` (`assets/strings/strings.xml`, `strings_fr.xml`, ...)",
         "One language's strings; every language should have the same ids (`qvtool check` compares them).",
         kStringsFields},
        {"Module objects", "`assets/scr/mod_NAME.xml` beside the module's script `mod_NAME.lua`",
         "The objects a module makes when it loads.", kModuleFields},
        {"Atlas", "`NAME.xml` beside its page pictures; objects name it as `NAME`",
         "Frames cut from one or more page pictures.", kAtlasFields},
        {"Animation files", "`NAME.xml`, shown by an `anim` object's `res`",
         "The root tells frame, flash and complex animations apart.", kAnimationRootFields},
        {"Frame animation", "`NAME.xml` with `type=\"frame\"`", "Named sequences of an atlas's frames.",
         kFrameAnimFields},
        {"Flash animation", "`NAME.xml` with `version` and `fps`",
         "Frames that place, turn, fade and tint a set of pictures.", kFlashAnimFields},
        {"Complex animation", "`NAME.xml` with `type=\"complex\"`",
         "A tree of pictures, texts, grids and particle systems, and named functions of keyed tracks that "
         "animate them.",
         ComplexAnimFields()},
        {"Grid", "`NAME.xml`, shown by a `grid` object's `res`",
         "A textured mesh whose vertices move by key frames.", kGridFields},
        {"Particle system", "`NAME.xml`, shown by a `partsys` object's `res`",
         "Emitters of particles. The rnd format's curves are listed under Particle curves; the legacy "
         "format's numbers below this table.",
         kParticleFields},
    };
    return kFormats;
}

// Cells are made safe for one Markdown table row: "|" is escaped so it does not end the cell, a
// newline becomes a space, and a null or empty text shows "—"; for example "a|b" followed by a
// newline and "c" gives "a\|b c".
std::string Cell(const char* text) {
    std::string out;
    for (const char* c = text; c && *c; ++c)
        out += *c == '|' ? std::string("\\|") : std::string(1, *c == '\n' ? ' ' : *c);
    return out.empty() ? "—" : out;
}

void WriteTable(std::ostringstream& out, const qV_FormatDoc& format, std::vector<std::string>& missing) {
    out << "\n### " << format.title << "\n\n"
        << format.files << ". " << format.intro << "\n\n"
        << "| Field | In | Type | Default | What it does |\n|---|---|---|---|---|\n";
    for (const qV_FormatField& field : format.fields) {
        // A missing entry names the format, element and field, such as "field Grid grid.x" for a
        // field x in grid.
        if (!*field.type || !*field.does)
            missing.push_back(std::string("field ") + format.title + " " + field.in + "." + field.name);
        out << "| `" << field.name << "` | `" << field.in << "` | " << Cell(field.type) << " | "
            << Cell(field.defaultValue) << " | " << Cell(field.does) << " |\n";
    }
}

// The legacy emitter's numbers: named by its reader's own table; what each
// does follows from its name's parts and its unit.
std::string LegacyDoes(const std::string& name, SLegacyEmitter::Unit unit) {
    static const std::map<std::string, std::string> kBase = {
        {"lifetime", "a particle's life"},
        {"delay", "the time between bursts"},
        {"delay_init", "the time before the first burst"},
        {"born_count", "particles per burst"},
        {"pos_x", "horizontal birth position"},
        {"pos_y", "vertical birth position"},
        {"speed_x", "horizontal speed"},
        {"speed_y", "vertical speed"},
        {"grav", "downward pull"},
        {"grotate", "direction of motion"},
        {"scale_x", "horizontal size"},
        {"scale_y", "vertical size"},
        {"rotate", "rotation"},
        {"alpha", "opacity"},
        {"alpha_peak", "where in the life (percent) opacity peaks; 0 uses `alpha_speed`"},
        {"color_r", "red"},
        {"color_g", "green"},
        {"color_b", "blue"},
    };
    // base loses its suffixes one by one until it names the quantity; what collects the
    // description.
    std::string base = name, what;
    auto strip = [&](const char* suffix) {
        const std::string s = suffix;
        // A suffix is stripped only when something is left before it, so a name equal to the
        // suffix stays whole.
        if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0) {
            base.resize(base.size() - s.size());
            return true;
        }
        return false;
    };
    // "_delta" is stripped before "_speed": "alpha_speed_delta" becomes "alpha" with both set,
    // giving "Random spread of the change per frame of opacity".
    const bool spread = strip("_delta");
    const bool speed = strip("_speed");
    // A trailing "f" counts as a factor only when no other suffix was stripped and the whole name
    // is not itself listed: "speed_xf" gives "Factor the horizontal speed is multiplied by each
    // frame".
    const bool factor = !spread && !speed && !kBase.count(base) && strip("f");
    const auto found = kBase.find(base);
    // A name the table does not list is used as it stands.
    const std::string subject = found == kBase.end() ? base : found->second;
    // Speeds and the pull are multiplied themselves; the others' changes are.
    const bool itself = base == "speed_x" || base == "speed_y" || base == "grav";
    if (factor)
        what = "Factor " + std::string(itself ? "the " : "the change per frame of ") + subject +
               " is multiplied by each frame";
    else
        what = std::string(spread ? "random spread of " : "") + (speed ? "the change per frame of " : "") +
               subject;
    // Only the first letter is raised, turning "random spread of ..." into "Random spread of ...".
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    // The unit adds the end of the sentence: frames of 1/60 s, degrees, a 0 to 255 colour range,
    // or just a full stop.
    switch (unit) {
    case SLegacyEmitter::Unit::Time:
        return what + ", in frames of 1/60 s.";
    case SLegacyEmitter::Unit::Angle:
        return what + ", in degrees.";
    case SLegacyEmitter::Unit::Colour:
        return what + ", 0 to 255.";
    default:
        return what + ".";
    }
}

} // namespace

std::span<const qV_FormatDoc> ResourceFormats() {
    return Formats();
}

std::span<const qV_FormatField> ComplexAnimFields() {
    // A function-local static is built once, even across threads, and the span points into it for
    // the program's life.
    static const std::vector<qV_FormatField> rows = MakeComplexAnimRows();
    return rows;
}

// missing is only appended to, so notes from earlier sections of the document stay.
void WriteResourceFormats(std::ostringstream& out, std::vector<std::string>& missing) {
    out << "\n## Resource formats\n\n"
           "The fields of every file a game gives the engine, as its readers read them. \"In\" is the "
           "element (or, in `config.json`, the file) holding the field; an element's fields are its "
           "attributes, or child elements where the type says \"element\". A field that is absent has the "
           "default.\n";
    for (const qV_FormatDoc& format : Formats())
        WriteTable(out, format, missing);
    out << "\n#### Legacy particle numbers (`type=\"xal\"`)\n\n"
           "Numbers of each `<emit>` of a legacy particle file; an absent one is 0.\n\n"
           "| Field | What it does |\n|---|---|\n";
    // The legacy table has no type or default columns; each name's description is composed by
    // LegacyDoes from its name and unit.
    for (const SLegacyEmitter::FloatAttribute& attribute : SLegacyEmitter::FloatAttributes())
        out << "| `" << attribute.name << "` | " << LegacyDoes(attribute.name, attribute.unit) << " |\n";
}

} // namespace qvapidoc
