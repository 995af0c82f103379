/*
 * Loads a module from a pair of files: the XML builds an object tree and the Lua file supplies its
 * code, all inside a guarded load that discards the module when memory runs out. ModLoad and
 * ModLoadInstance both fill a qV_Module through LoadModuleFiles. They then move its objects to the
 * scene's storage and hand the code to the script hub. The module's destructor destroys any
 * objects still under its root.
 */
#include "engine/script/qV_Module.h"

#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"

#include <vector>

namespace {

bool ReadText(const std::string& path, std::vector<uint8_t>& bytes) {
    qV_FileManager* files = qV_Engine().fileManager;
    // Success is a ReadFile result of 0; without a file manager the read fails.
    return files && files->ReadFile(path, bytes) == 0;
}

// Hands every direct child of the module's root, with its subtree, to the
// storage root; the root itself is only a container.
void MoveObjectsToStorage(qV_Module& module) {
    if (!module.root) return;
    qV_Scene* scene = qV_Engine().scene;
    // Detaching index 0 each time works because the remaining children shift down; the loop ends
    // when none are left.
    while (module.root->GetChildCount(false) > 0) {
        qV_Object* child = module.root->DetachChildAt(0);
        if (scene) scene->GetStorage()->AttachChild(child);
        // A child that no storage took has no parent and is destroyed here rather than left
        // without an owner.
        if (child->GetParent() == nullptr) qV_Object::Destroy(child);
    }
}

bool ReadModuleFiles(qV_Module& module, const std::string& path) {
    std::vector<uint8_t> bytes;
    // A missing XML file is not an error; only XML that was read but fails to parse returns false.
    if (ReadText(path + ".xml", bytes) &&
        !ParseModuleXml(module, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return false;
    // Swapping with an empty vector frees the buffer's capacity before the Lua file is read.
    std::vector<uint8_t>().swap(bytes);
    if (ReadText(path + ".lua", bytes)) {
        // The budget is asked for the whole compile peak, e.g. 4 × 10,000 = 40,000 for a
        // 10,000-byte file. If it is refused, the load still succeeds, only without code.
        if (!module.codeShare.Grow(qV_Module::kCompilePeakCopies * bytes.size(), "module " + path + ".lua"))
            return true;
        std::string code(bytes.begin(), bytes.end());
        std::vector<uint8_t>().swap(bytes); // the file's bytes go before the code is compiled
        SetModuleCode(module, std::move(code));
    }
    return true;
}

} // namespace

bool LoadModuleFiles(qV_Module& module, const std::string& path, const std::string& prefix) {
    module.path = path;
    module.prefix = prefix;
    bool parsed = true;
    // When the guarded call returns true, parsed carries ReadModuleFiles's result.
    if (qV_GuardedLoad("module " + path, [&] {
            parsed = ReadModuleFiles(module, path);
            return true;
        }))
        return parsed;
    // Out of memory: nothing of the module is kept.
    qV_Object::Destroy(module.root);
    module.root = nullptr;
    std::string().swap(module.code);
    module.codeShare.Release();
    // Returns true even after running out of memory: the module is simply empty.
    return true;
}

void ModLoad(const std::string& path) {
    qV_Module module;
    (void)LoadModuleFiles(module, path, "");
    MoveObjectsToStorage(module);
    if (qV_ScriptHub* hub = qV_Engine().scriptHub)
        qV_GuardedLoad("module " + path, [&] {
            hub->LoadModule(module.code, module.name, module.path + ".lua");
            return true;
        });
}

qV_DataPtr ModLoadInstance(const std::string& path, bool move, const std::string& prefix) {
    qV_Module module;
    (void)LoadModuleFiles(module, path, prefix);
    if (move) MoveObjectsToStorage(module);
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    // Without a script hub the caller gets an empty data value.
    return hub ? hub->LoadModuleInstance(module.code, module.name, module.path + ".lua")
               : std::make_unique<qV_Data>();
}
