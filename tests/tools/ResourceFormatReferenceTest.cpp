// The resource formats' part of docs/api.md: every field a reader reads is
// in its format's table (the table the reference is written from), and
// every row of every table says what it is.

#include "engine/anim/qV_ComplexAnimObjectFields.h"
#include "engine/anim/qV_ComplexAnimTextFields.h"
#include "tools/qvapidoc/qvapidoc_formats.h"
#include "tools/qvapidoc/qvapidoc_write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Field names a source passes as text straight to an XML or configuration
// accessor (tinyxml2's or the reader's own helpers), with their lines.
std::vector<std::pair<int, std::string>> NamesReadByHand(const std::string& source) {
    static const std::regex kCall(
        R"re(\b(Attribute|IntAttribute|FloatAttribute|BoolAttribute|DoubleAttribute|UnsignedAttribute|)re"
        R"re(FirstChildElement|NextSiblingElement|Attr[A-Z][A-Za-z]*|AttributeInt|NonEmptyAttribute|ReadInt|)re"
        R"re(ReadFloat|Text|FloatAttr|Value|GetValue|GetString|Lower|Walk|Parse|Read)\s*\(([^"();]*,\s*)?"([^"]*)")re");
    std::vector<std::pair<int, std::string>> names;
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.find("table.Read") != std::string::npos) continue; // object properties, not the file's
        for (auto it = std::sregex_iterator(line.begin(), line.end(), kCall); it != std::sregex_iterator();
             ++it)
            names.emplace_back(number, (*it)[3].str());
    }
    return names;
}

struct Reader {
    const char* source;
    const char* format; // title in ResourceFormats()
};

// Readers that name their fields through their format's table.
const Reader kTableReaders[] = {
    {"engine/render/qV_FrameTexture.cpp", "Atlas"},
    {"engine/scene/qV_GridRes.cpp", "Grid"},
    {"engine/data/qV_StringTable.cpp", "Strings"},
    {"engine/script/qV_ModuleXml.cpp", "Module objects"},
    {"engine/anim/qV_Animation.cpp", "Animation files"},
    {"engine/anim/qV_AnimImpl_Frame.cpp", "Frame animation"},
    {"engine/anim/qV_AnimImpl_Flash.cpp", "Flash animation"},
    {"engine/particles/qV_ParticleSystem.cpp", "Particle system"},
    {"engine/particles/qV_PartSysRndXml.cpp", "Particle system"},
    {"engine/particles/qV_PartSysXalXml.cpp", "Particle system"},
    {"engine/data/qV_Config.cpp", "Configuration"},
    {"engine/boot/qV_SafetyLimits.cpp", "Configuration"},
    {"engine/boot/qV_EngineCore.cpp", "Configuration"},
    {"engine/facade/Quovix.cpp", "Configuration"},
    {"app/qG_Language.cpp", "Configuration"},
    {"app/qG_DevMode.cpp", "Configuration"},
};

const qV_FormatDoc* FindFormat(const std::string& title) {
    for (const qV_FormatDoc& format : qvapidoc::ResourceFormats())
        if (title == format.title) return &format;
    return nullptr;
}

} // namespace

// A name given as text bypasses the table: the reference would not know it.
TEST(ResourceFormatReferenceTest, ReadersNameEveryFieldThroughTheirTable) {
    for (const Reader& reader : kTableReaders) {
        const std::string source = ReadSource(reader.source);
        ASSERT_FALSE(source.empty()) << reader.source;
        ASSERT_NE(FindFormat(reader.format), nullptr) << reader.format;
        for (const auto& [line, name] : NamesReadByHand(source))
            ADD_FAILURE() << reader.source << ":" << line << " reads \"" << name
                          << "\" by hand; name it through its format's table (Field(\"" << name << "\"))";
    }
}

// The complex animation's reader reads the names outside its object and
// text tables by hand (elements, functions, tracks, keys): each must be a
// row of the table the reference shows.
TEST(ResourceFormatReferenceTest, EveryFieldTheComplexAnimationReaderReadsIsDocumented) {
    std::set<std::string> documented;
    for (const qV_FormatField& field : qvapidoc::ComplexAnimFields())
        documented.insert(field.name);
    const auto names = NamesReadByHand(ReadSource("engine/anim/qV_ComplexAnimXml.cpp"));
    EXPECT_GT(names.size(), 50u) << "the scan no longer sees the reader's accessors";
    for (const auto& [line, name] : names)
        EXPECT_TRUE(documented.count(name)) << "qV_ComplexAnimXml.cpp:" << line << " reads \"" << name
                                            << "\", which the reference does not list";
}

// The object's and the text's attributes are rows made from the tables the
// readers walk: each is there once, under the element that holds it, with
// words; no hand-written row repeats one.
TEST(ResourceFormatReferenceTest, TheComplexAnimationTablesGiveTheirRowsOnce) {
    std::map<std::pair<std::string, std::string>, int> rows;
    for (const qV_FormatField& field : qvapidoc::ComplexAnimFields()) {
        ++rows[{field.in, field.name}];
        EXPECT_TRUE(*field.type && *field.does) << field.in << "." << field.name;
    }
    for (const auto& [row, count] : rows)
        EXPECT_EQ(count, 1) << row.first << "." << row.second << " is listed " << count << " times";
    size_t fromTables = 0;
    for (const SAnimObjectField& field : qV_AnimObjectFields())
        if (field.xmlName) {
            EXPECT_EQ(rows.count({"obj", field.xmlName}), 1u) << field.xmlName;
            ++fromTables;
        }
    for (const STextSettingsField& field : qV_TextSettingsFields()) {
        if (field.xml == STextSettingsField::XmlNone) continue;
        const bool element = field.xml == STextSettingsField::XmlPresence;
        const std::string in = element || !field.xmlElement ? "text" : field.xmlElement;
        const std::string name = element ? field.xmlElement : field.xmlName;
        EXPECT_EQ(rows.count({in, name}), 1u) << in << "." << name;
        ++fromTables;
    }
    EXPECT_GT(fromTables, 50u);
}

// The scan sees the accessors it must: a name given as text to any of them
// is found (so the two tests above cannot pass by seeing nothing).
TEST(ResourceFormatReferenceTest, TheScanFindsNamesGivenAsText) {
    const auto names = NamesReadByHand("x = e->IntAttribute(\"widht\");\n"
                                       "for (auto* f = r->FirstChildElement(\"frame\"); f;)\n"
                                       "s = AttrText(*e, \"res\");\n"
                                       "v = config.GetValue(\"Quovix.strings\");\n"
                                       "y = e->IntAttribute(Field(\"top\"));\n");
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "widht"}, {2, "frame"}, {3, "res"}, {4, "Quovix.strings"}};
    EXPECT_EQ(names, expected);
}

TEST(ResourceFormatReferenceTest, EveryFieldIsDescribedAndInTheReference) {
    std::vector<std::string> missing;
    const std::string text = qvapidoc::WriteReference(missing);
    for (const std::string& line : missing)
        EXPECT_EQ(line.rfind("field ", 0), std::string::npos) << line;
    const size_t part = text.find("\n## Resource formats\n");
    ASSERT_NE(part, std::string::npos);
    for (const qV_FormatDoc& format : qvapidoc::ResourceFormats()) {
        const size_t section = text.find(std::string("\n### ") + format.title + "\n", part);
        ASSERT_NE(section, std::string::npos) << format.title;
        for (const qV_FormatField& field : format.fields) {
            EXPECT_TRUE(*field.type && *field.does) << format.title << ": " << field.name;
            EXPECT_NE(text.find(std::string("| `") + field.name + "` | `" + field.in + "` |", section),
                      std::string::npos)
                << format.title << ": " << field.in << "." << field.name;
        }
    }
    for (const char* legacy : {"| `lifetime` |", "| `color_b_speed_delta` |", "| `scale_xf` |"})
        EXPECT_NE(text.find(legacy, part), std::string::npos) << legacy;
}
