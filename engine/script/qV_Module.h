#pragma once

#include "engine/core/qV_ContentBudget.h"
#include "engine/data/qV_Data.h"

#include <cstddef>
#include <memory>
#include <string>

class qV_Object;

// One module load in progress: the object tree its XML describes and the
// code of its Lua file. Destroying it destroys whatever objects are still
// below its root.
struct qV_Module {
    static constexpr int kMaxNameLength = 63;
    // Deeper object elements are not built (hostile files would exhaust the stack).
    static constexpr int kMaxObjectDepth = 128;
    // Loading holds the code this many times over at its peak: the file's
    // bytes or the code, the code wrapped in its tables, and the compiler's
    // own copy of a long token.
    static constexpr size_t kCompilePeakCopies = 4;

    qV_Module() = default;
    ~qV_Module();
    qV_Module(const qV_Module&) = delete;
    qV_Module& operator=(const qV_Module&) = delete;

    std::string name = "dummymodule";
    std::string path;
    qV_Object* root = nullptr; // owned
    std::string code;
    std::string prefix;
    qV_ContentShare codeShare; // the compile's peak, held until the load ends
};

// Reads path + ".xml" and path + ".lua" through the file manager. False when
// the XML exists but is not a module file (the Lua file is then not read).
// Code whose compile peak does not fit the content budget is left out after
// one log line.
[[nodiscard]] bool LoadModuleFiles(qV_Module& module, const std::string& path, const std::string& prefix);
// The XML half on bytes already read: names the module and builds its
// objects. False (with one log line) for text that does not parse or whose
// root is not "module".
[[nodiscard]] bool ParseModuleXml(qV_Module& module, const char* data, size_t size);
// Takes the module's code; a first line "-- name=NAME" names the module and
// is removed.
void SetModuleCode(qV_Module& module, std::string code);

// qv.mod.Load: objects to "qv_storage", the code runs as a global table.
void ModLoad(const std::string& path);
// qv.mod.LoadInstance: objects moved to "qv_storage" only when move is true;
// returns the instance's public table as a script value, or null.
[[nodiscard]] qV_DataPtr ModLoadInstance(const std::string& path, bool move, const std::string& prefix);
