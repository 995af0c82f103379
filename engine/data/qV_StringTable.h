#pragma once

#include <map>
#include <string>

// The process-wide table of localized texts, filled from XML string files
// (root "strings", "table" elements of "row"s with "id" and "text").
class qV_StringTable {
  public:
    // Reads path + ".xml" through the file manager; later rows replace
    // earlier texts of the same id. False (with a log line) when the file is
    // missing, does not parse or has no "strings" root.
    [[nodiscard]] bool Load(const std::string& path);
    // Loads from text already in memory; name is used in messages only.
    [[nodiscard]] bool LoadFromMemory(const std::string& name, const char* data, size_t size);

    // The stored text with its placeholders expanded: %1%..%9% the arguments,
    // %id% another stored text, %% a percent sign. Any failure yields the id
    // itself; an unknown id yields the id, an empty id the empty string.
    std::string Get(const std::string& id, const std::string& a1 = {}, const std::string& a2 = {},
                    const std::string& a3 = {}, const std::string& a4 = {}, const std::string& a5 = {},
                    const std::string& a6 = {}, const std::string& a7 = {}, const std::string& a8 = {},
                    const std::string& a9 = {}) const;

    bool Has(const std::string& id) const { return texts.count(id) != 0; }
    const std::map<std::string, std::string>& Texts() const { return texts; }
    size_t Size() const { return texts.size(); }
    void Clear() { texts.clear(); }

  private:
    std::map<std::string, std::string> texts;
};

// Developer mode: warns once (per id) that `subject` ("text 'scr_t' shows")
// the string id itself because no string file has it, naming the nearest
// id; `remedy` ends the line. Nothing outside developer mode.
void qV_DevWarnUnknownStringId(const qV_StringTable& strings, const std::string& id,
                               const std::string& subject, const std::string& remedy);
