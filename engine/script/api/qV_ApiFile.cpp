// qv.file: reading the game's files through the file manager.

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// Argument 1 is the path for every qv.file function; StringArg decides what a missing one becomes.
std::string PathArgument(const qV_DataArray& args) {
    return qv_api::StringArg(args, 0);
}

void FileIsExist(const qV_DataArray& args, void*, qV_DataArray& results) {
    qV_FileManager* files = qV_Engine().fileManager;
    // Pushes false both for a missing file and when there is no file manager.
    results.Push(std::make_unique<qV_DataBool>(files && files->Exists(PathArgument(args))));
}

void FileGetFileText(const qV_DataArray& args, void*, qV_DataArray& results) {
    qV_FileManager* files = qV_Engine().fileManager;
    std::vector<uint8_t> bytes;
    // A non-zero ReadFile result and a missing manager both push false, with no log line here.
    if (!files || files->ReadFile(PathArgument(args), bytes) != 0) {
        results.Push(std::make_unique<qV_DataBool>(false));
        return;
    }
    // The text becomes a script string: it must fit what the script memory
    // cap leaves, and the file's bytes go before the script gets its copy.
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    // Without a script hub the size check is skipped. For example, with 1,000 bytes of script
    // memory left, a 1,500-byte file is refused and false is pushed.
    if (hub && bytes.size() > hub->GetMemoryLeft()) {
        Log("Error: qv.file.GetFileText: %s is %zu bytes, more than scripts have memory left; refused.",
            PathArgument(args).c_str(), bytes.size());
        results.Push(std::make_unique<qV_DataBool>(false));
        return;
    }
    auto text = std::make_unique<qV_DataString>(std::string(bytes.begin(), bytes.end()));
    // Swapping with an empty vector is what releases the capacity; clear() would keep the buffer
    // allocated.
    std::vector<uint8_t>().swap(bytes);
    results.Push(std::move(text));
}

void FileHasFreeSpace(const qV_DataArray& args, void*, qV_DataArray& results) {
    // The first two checks only count arguments; then argument 2 must be Int or Long. Each failure
    // logs one line and pushes no result.
    if (args.Size() == 0) {
        Log("Error: args is empty");
        return;
    }
    if (args.Size() == 1) {
        Log("Error: number of args must be 2");
        return;
    }
    const qV_Data* size = args.GetAt(1);
    if (!size || (size->GetKind() != Data_Int && size->GetKind() != Data_Long)) {
        Log("Error: secong arg must be long int or int");
        return;
    }
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return;
    // The size travels as a 32-bit int; a negative one asks for nothing.
    const int32_t bytes = size->GetInt();
    results.Push(std::make_unique<qV_DataBool>(
        files->HasFreeSpace(PathArgument(args), static_cast<uint32_t>(bytes < 0 ? 0 : bytes))));
}

} // namespace

// All three functions are registered without flat aliases.
void RegisterFileApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.file.IsExist", FileIsExist,
        {"path: string", "bool", "Whether the game has the file (folder or data.pck).", "none"});
    hub.RegisterFunction(
        "qv.file.GetFileText", FileGetFileText,
        {"path: string", "string, or false", "The bytes of the file.",
         "\"Error: file not found ...\"; a file larger than the scripts' memory left is refused"});
    hub.RegisterFunction("qv.file.HasFreeSpace", FileHasFreeSpace,
                         {"path: string; size: int", "bool",
                          "Whether size bytes fit where the path is saved.",
                          "\"Error: args is empty\", \"Error: number of args must be 2\", \"Error: secong "
                          "arg must be long int or int\""});
}
