/*
 * Fills a map from id to text from XML string files and expands placeholders when a text is
 * fetched. Load reads the file bytes and hands them to LoadFromMemory, which checks the root
 * through qV_XmlLoad and walks table, row, id and text elements. Get copies the stored text and
 * resolves each %...% pair through a local handler. Any unresolved piece makes Get return the id
 * instead. The developer warning reuses the same map to suggest the nearest known id.
 */
#include "engine/data/qV_StringTable.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringsFormat.h"
#include "engine/data/qV_XmlLoad.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_PathRules.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    return qV_Field(kStringsFields, name);
}
} // namespace
#include <vector>

bool qV_StringTable::Load(const std::string& given) {
    // "strings/en.xml" is the file "strings/en.xml", as "strings/en" is.
    const std::string file = qV_PathRules::XmlPathOf(given);
    // Drops the four-byte ".xml" extension, because LoadFromMemory appends it again in its
    // messages.
    const std::string path = file.substr(0, file.size() - 4);
    std::vector<uint8_t> bytes;
    qV_FileManager* fm = qV_Engine().fileManager;
    if (!fm || fm->ReadFile(file, bytes) != 0) {
        Log("Error: can't load %s", file.c_str());
        return false;
    }
    return qV_GuardedLoad("string file " + file, [&] {
        return LoadFromMemory(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
}

bool qV_StringTable::LoadFromMemory(const std::string& name, const char* data, size_t size) {
    qV_XmlLoad xml;
    // The budget name is never empty here, so the parse is always charged to the content budget.
    switch (xml.Parse(data, size, name + ".xml", Field("strings"), "string file " + name + ".xml")) {
    case qV_XmlLoad::Loaded:
        break;
    case qV_XmlLoad::Unreadable:
        Log("Error: can't parse %s.xml: %s", name.c_str(), xml.error.c_str());
        return false;
    case qV_XmlLoad::WrongRoot:
        Log("Error: root element 'strings' not found %s.xml", name.c_str());
        return false;
    // Refused lands here without a log line, since the budget has already logged it.
    default:
        return false;
    }
    const tinyxml2::XMLElement* root = xml.root;
    for (auto* table = root->FirstChildElement(Field("table")); table;
         table = table->NextSiblingElement(Field("table"))) {
        for (auto* row = table->FirstChildElement(Field("row")); row;
             row = row->NextSiblingElement(Field("row"))) {
            const tinyxml2::XMLElement* id = row->FirstChildElement(Field("id"));
            const char* idText = id ? id->GetText() : nullptr;
            // Rows whose id is missing or empty are skipped. A missing text stores "", and
            // assigning into the map lets a later row override an earlier one.
            if (!idText || !*idText) continue;
            const tinyxml2::XMLElement* text = row->FirstChildElement(Field("text"));
            const char* value = text ? text->GetText() : nullptr;
            texts[idText] = value ? value : "";
        }
    }
    return true;
}

namespace {
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

std::string qV_StringTable::Get(const std::string& id, const std::string& a1, const std::string& a2,
                                const std::string& a3, const std::string& a4, const std::string& a5,
                                const std::string& a6, const std::string& a7, const std::string& a8,
                                const std::string& a9) const {
    if (id.empty()) return {};
    const auto found = texts.find(id);
    if (found == texts.end()) return id;
    const std::string* args[9] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    const std::string& text = found->second;

    std::string out;
    bool failed = false;
    // Appends the stored text of another id, unexpanded.
    auto appendStored = [&](std::string_view other) {
        const auto it = texts.find(std::string(other));
        if (it == texts.end())
            failed = true;
        else
            out += it->second;
    };
    // p is the text between two percent signs. An empty p, as in "%%", gives one percent sign. A
    // non-numeric p, as in "%greet%", inserts that id's stored text as it is, without expanding
    // it.
    auto handle = [&](std::string_view p) {
        if (p.empty()) {
            out += '%';
            return;
        }
        if (!AllDigits(p)) {
            appendStored(p);
            return;
        }
        // Leading zeros aside, more than one digit is out of range (above 9).
        const size_t firstNonZero = p.find_first_not_of('0');
        const std::string_view digits = firstNonZero == std::string_view::npos ? "" : p.substr(firstNonZero);
        // "007" gives 7. "000" gives 0 and "12" gives 10, and both fail the range check below.
        const int n = digits.size() == 1 ? digits[0] - '0' : (digits.empty() ? 0 : 10);
        if (n < 1 || n > 9) {
            failed = true;
            return;
        }
        const std::string& arg = *args[n - 1];
        // An argument starting with '%' is read as markup: "%%" is a percent sign and "%name%" is
        // the stored text of name. Other arguments are copied verbatim, so "Hi %1%" with "Bob"
        // gives "Hi Bob".
        if (arg.empty() || arg[0] != '%')
            out += arg;
        else if (arg.size() == 2)
            arg[1] == '%' ? void(out += '%') : void(failed = true);
        else if (arg.size() > 2 && arg.back() == '%')
            appendStored(std::string_view(arg).substr(1, arg.size() - 2));
        else
            failed = true; // "%" alone or an unclosed "%id"
    };

    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('%', i + 1);
        if (close != std::string::npos) {
            handle(std::string_view(text).substr(i + 1, close - i - 1));
            i = close;
        } else {
            Log("Error: non-matched percent escape found in string %s, '%s'", id.c_str(), text.c_str());
            // The rest is handled as a placeholder and then also copied as text.
            handle(std::string_view(text).substr(i + 1));
        }
    }
    // Partial output is never returned; any failure yields the id.
    return failed ? id : out;
}

void qV_DevWarnUnknownStringId(const qV_StringTable& strings, const std::string& id,
                               const std::string& subject, const std::string& remedy) {
    // Only an unknown, non-empty id in developer mode goes on to the warning. Every loaded id
    // becomes a candidate for the suggestion.
    if (!qV_DevChecksOn() || id.empty() || strings.Has(id)) return;
    std::vector<std::string> ids;
    for (const auto& entry : strings.Texts())
        ids.push_back(entry.first);
    // The key is "string:" plus the id. The wording differs when the table is empty, so it points
    // to the config list instead of a near match.
    qV_DevWarn("string:" + id,
               strings.Size() == 0
                   ? subject + " the string id '" + id +
                         "': no string files are loaded (list them under \"Quovix\": {\"strings\": [...]} in "
                         "assets/config.json)" +
                         remedy
                   : subject + " the string id '" + id + "', which no string file has" +
                         qV_DidYouMean(id, ids) + remedy);
}
