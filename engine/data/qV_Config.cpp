/*
 * Holds the configuration tree and resolves dot paths through it. Walk steps into tables by key
 * and into arrays by numeric index. LoadConfig reads the JSON file, or uses an empty table, then
 * writes the developer overlay's dot-path keys into it. The constructor then rewrites every string
 * value reachable through nested tables, expanding "{@path}" placeholders by looking the paths up
 * in this same configuration. GetString and SetValue build on Walk, and SetValue only ever writes
 * into tables that already exist.
 */
#include "engine/data/qV_Config.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/data/qV_JsonParser.h"
#include "engine/fs/qV_FileManager.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

// Follows a dot path from a value; null when a component finds nothing.
qV_Data* Walk(qV_Data* at, std::string_view path, bool skipLast = false) {
    // Offset of the current path component.
    size_t start = 0;
    while (at) {
        size_t end = path.find('.', start);
        const bool last = end == std::string_view::npos;
        // With skipLast the walk stops at the parent of the final component, which SetIn needs.
        if (last && skipLast) return at;
        if (last) end = path.size();
        const std::string component(path.substr(start, end - start));
        if (qV_DataTable* table = at->AsTable()) {
            at = table->Get(component);
        } else if (qV_DataArray* array = at->AsArray()) {
            // An array component is read as a leading integer, so "Quovix.strings.1" takes element
            // 1.
            const int64_t index = qV_DataString(component).GetLong();
            // A negative or too-large index ends in null rather than touching the array.
            at = index >= 0 && index < static_cast<int64_t>(array->Size())
                     ? array->GetAt(static_cast<uint32_t>(index))
                     : nullptr;
        } else {
            // A scalar part-way along the path cannot be stepped into.
            return nullptr;
        }
        if (last) return at;
        start = end + 1;
    }
    return nullptr;
}

std::string StringOf(const qV_Data* value, const std::string& defaultValue) {
    if (!value) return defaultValue;
    switch (value->GetKind()) {
    case Data_Int:
    case Data_Long:
    case Data_Float:
    case Data_Bool:
    case Data_String:
        // Data_Double is deliberately absent, so a double yields the default.
        return value->GetString();
    default:
        return defaultValue;
    }
}

bool SetIn(qV_Data* root, const std::string& path, const qV_Data& value) {
    // No intermediate tables are created: "a.b.c" fails unless "a.b" is already a table.
    qV_Data* parent = Walk(root, path, true);
    qV_DataTable* table = parent ? parent->AsTable() : nullptr;
    if (!table) return false;
    const size_t dot = path.rfind('.');
    // A path without a dot names a key of the root table.
    table->Set(dot == std::string::npos ? path : path.substr(dot + 1), value.Clone());
    return true;
}

// Placeholder expansion of one text; the budget is shared by the whole chain.
class Expander {
  public:
    explicit Expander(const qV_Config& config) : config_(config) {}

    std::string Expand(const std::string& text, int depth = 0) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only "{@" opens a placeholder; any other brace is copied as it is.
            if (text[i] != '{' || i + 1 >= text.size() || text[i + 1] != '@') {
                out += text[i];
                continue;
            }
            const size_t close = text.find('}', i + 2);
            // With no closing brace, the '{' is copied and the rest is scanned as plain text.
            if (close == std::string::npos) {
                out += text[i];
                continue;
            }
            const std::string path = text.substr(i + 2, close - i - 2);
            // Once exhausted, every later placeholder in the whole chain stays literal, because
            // nested Expand calls share this object. The lookup count only rises when the other
            // two checks pass.
            if (exhausted_ || depth >= qV_Config::kMaxPlaceholderDepth ||
                ++lookups_ > qV_Config::kMaxPlaceholderLookups) {
                // A chain that never ends keeps its placeholder as written.
                exhausted_ = true;
                out.append(text, i, close - i + 1);
            } else {
                // The path doubles as its own default, so "{@missing}" becomes "missing". The
                // result is expanded again, one level deeper.
                const std::string expansion = Expand(config_.GetString(path, path), depth + 1);
                // Nested text is counted at every level it passes through, so deep chains reach
                // the length bound sooner.
                produced_ += expansion.size();
                if (produced_ > qV_Config::kMaxExpandedLength) exhausted_ = true;
                out += expansion;
            }
            // Resumes after the closing brace.
            i = close;
        }
        return out;
    }
    bool Exhausted() const { return exhausted_; }

  private:
    const qV_Config& config_;
    int lookups_ = 0;
    size_t produced_ = 0;
    bool exhausted_ = false;
};

void ExpandTable(const qV_Config& config, qV_DataTable& table, const std::string& prefix) {
    // New strings are stored after the loop, so the expansions in this table read the table's
    // values as they were before.
    std::vector<std::pair<std::string, std::string>> expanded;
    for (auto& [key, value] : table.entries) {
        if (!value) continue;
        if (value->GetKind() == Data_String) {
            // A fresh Expander per value gives each value its own lookup and length budget.
            Expander expander(config);
            expanded.emplace_back(key, expander.Expand(value->GetString()));
            if (expander.Exhausted())
                Log("Warning: configuration value %s%s has placeholders that never end; left unexpanded",
                    prefix.c_str(), key.c_str());
        } else if (qV_DataTable* sub = value->AsTable()) {
            ExpandTable(config, *sub, prefix + key + ".");
        }
    }
    for (auto& [key, text] : expanded)
        table.entries[key] = std::make_unique<qV_DataString>(std::move(text));
}

} // namespace

qV_Config::qV_Config(std::shared_ptr<qV_Data> document) : root(std::move(document)) {
    // A null document becomes an empty table. A root that is not a table is kept but left
    // unexpanded.
    if (!root) root = std::make_shared<qV_DataTable>();
    if (qV_DataTable* table = root->AsTable()) ExpandTable(*this, *table, "");
}

qV_DataPtr qV_Config::LoadConfig(const std::string& basePath) {
    qV_FileManager* fm = qV_Engine().fileManager;
    // Parsed values take many times the text's size: a configuration is
    // small, so a larger file is taken for hostile and left out unread.
    qV_DataPtr document = qV_JsonParser::LoadJson(basePath + ".json", "a configuration");
    // The parser or the size check named the place; what it costs the game
    // is said here.
    if (!document && fm && fm->Exists(basePath + ".json"))
        Log("Error: %s.json could not be used, so none of its settings apply (no string files, default "
            "limits); fix the place named above.",
            basePath.c_str());
    // From here on the document is never null.
    if (!document) document = std::make_unique<qV_DataTable>();

    // Only the main file can name an overlay; an overlay cannot chain to another.
    const std::string overlayPath = StringOf(Walk(document.get(), qV_ConfigKey("Quovix.dev.config")), "");
    if (!overlayPath.empty() && fm && fm->Exists(overlayPath + ".json")) {
        qV_DataPtr overlay = qV_JsonParser::LoadJson(overlayPath + ".json", "a configuration");
        // Overlay keys are applied in the table's key order. A key whose parent table is missing
        // is dropped without a log line, since SetIn just returns false.
        if (const qV_DataTable* members = overlay ? overlay->AsTable() : nullptr)
            for (const auto& [key, value] : members->entries)
                if (value) SetIn(document.get(), key, *value);
    }
    return document;
}

qV_Data* qV_Config::GetValue(const std::string& path) const {
    return Walk(root.get(), path);
}

std::string qV_Config::GetString(const std::string& path, const std::string& defaultValue) const {
    return StringOf(GetValue(path), defaultValue);
}

bool qV_Config::SetValue(const std::string& path, const qV_Data& value) {
    return SetIn(root.get(), path, value);
}
