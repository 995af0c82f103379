#pragma once

// The state one "qvtool check" run shares between its parts: the game's
// files (loose and archived, read the way the engine reads them), what the
// modules and strings declare, and the problems found.

#include "engine/fs/qV_FileManager.h"
#include "tools/qvtool/qvtool_check.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qvtool {

struct KnownObject {
    std::string kind;
    bool rawText = false; // a text that shows its text as it is, not as a string id
};

class GameCheck {
  public:
    explicit GameCheck(const std::string& gameFolder);

    void Problem(const std::string& file, int line, const std::string& text, int column = 0);
    // Runs `work` and turns the engine's log lines it writes into problems
    // of `file` (lines that name their own place keep it).
    void Logged(const std::string& file, const std::function<void()>& work);

    // Whether the engine would find the file: loose, or in the archive
    // under any spelling (its entries are lower-case).
    bool Has(const std::string& name) const;
    // The bytes as the engine would read them; false (and a problem) when the
    // file is larger than `maxBytes` or cannot be read.
    bool Read(const std::string& name, std::vector<uint8_t>& bytes, size_t maxBytes = kMaxCheckedTextBytes);
    const std::set<std::string>& Files() const { return files_; }
    // Whether `base` + one of the suffixes exists; else a problem naming
    // the files looked for.
    bool Resource(const std::string& file, int line, const std::string& what, const std::string& base,
                  std::initializer_list<const char*> suffixes);

    // Parts of the check, in order.
    void ListFiles();
    void CheckConfig();
    void CheckFormats();
    void CheckModules();
    void CheckScripts();

    CheckReport& Report() { return report_; }

  private:
    void CheckStrings(const std::string& base);
    void CheckAtlasPages(const std::string& name, const void* root);
    void CheckModuleXml(const std::string& name);
    void CheckObjects(const std::string& file, const void* element, int depth);
    void CheckProperty(const std::string& file, int line, const std::string& object, const KnownObject& known,
                       const std::string& key, const std::string& value, bool literal);
    void CheckScript(const std::string& name);
    void CheckAnimatedProperty(const std::string& file, int line, const std::string* object,
                               const std::string* property);
    void CheckStringId(const std::string& file, int line, const std::string& id);
    // Pictures and atlases that animation, grid and particle files name.
    void CheckXmlReferences(const std::string& file, const void* root);
    void CheckComplexObjects(const std::string& file, const void* objs, int depth);
    void CheckEmitterPictures(const std::string& file, const void* ps, const std::string& folder);
    // `fromAssets`: the file may also name it from the game's root ("assets/...").
    void Picture(const std::string& file, int line, const std::string& what, const std::string& base,
                 bool atlas, bool image, bool fromAssets = false);
    // Each id of a string file against its languages ("BASE_xx.xml").
    void CompareLanguages(const std::string& base);
    bool ReadStringIds(const std::string& file, std::map<std::string, int>& ids);

    std::string root_;
    qV_FileManager manager_;
    std::set<std::string> files_;
    std::set<std::string> archived_;
    std::set<std::string> stringIds_;
    bool stringsLoaded_ = false;
    std::map<std::string, KnownObject> objects_;
    CheckReport report_;
};

} // namespace qvtool
