#pragma once

#include "engine/data/qV_Data.h"
#include "engine/data/qV_JsonParser.h"

#include <memory>
#include <string>

// The configuration document ("assets/config.json" plus the developer
// overlay), addressed by dot-separated paths such as "Quovix.strings.1".
class qV_Config {
  public:
    // Takes the document and expands its "{@path}" placeholders once.
    explicit qV_Config(std::shared_ptr<qV_Data> document);
    virtual ~qV_Config() = default;

    // Reads base path + ".json" through the file manager and applies the
    // developer overlay named by "Quovix.dev.config". Never null: a missing
    // or malformed file gives an empty table.
    [[nodiscard]] static qV_DataPtr LoadConfig(const std::string& basePath);

    // The value at the path, or null.
    qV_Data* GetValue(const std::string& path) const;
    // The value as text for ints, longs, floats, bools and strings; the
    // default for anything else (doubles included) or a missing value.
    std::string GetString(const std::string& path, const std::string& defaultValue) const;
    // Stores a clone under the last component when the rest of the path ends
    // on a table; false and no change otherwise.
    bool SetValue(const std::string& path, const qV_Data& value);

    const std::shared_ptr<qV_Data>& GetRoot() const { return root; }

    // Bounds for placeholder chains that refer back to themselves.
    static constexpr int kMaxPlaceholderDepth = 16;
    static constexpr int kMaxPlaceholderLookups = 4096;
    static constexpr size_t kMaxExpandedLength = 1u << 20;
    // Larger configuration files are ignored (logged) before they are read.
    static constexpr size_t kMaxFileBytes = qV_JsonParser::kMaxFileBytes;

  private:
    std::shared_ptr<qV_Data> root;
};
