/*
 * Reads path through the engine's file manager under kMaxFileBytes and kind, then parses it as
 * JSON naming path in errors; null if either step fails.
 */
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_JsonParser.h"
#include "engine/fs/qV_FileManager.h"

#include <vector>

qV_DataPtr qV_JsonParser::LoadJson(const std::string& path, const char* kind) {
    qV_FileManager* fm = qV_Engine().fileManager;
    std::vector<uint8_t> bytes;
    if (!fm || fm->ReadFile(path, bytes, qV_ReadLimit{kMaxFileBytes, kind}) != 0) return nullptr;
    return qV_JsonParser().Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                 path);
}
