// Module files: the XML object tree and the Lua file's name line.

#include "engine/core/Log.h"
#include "engine/scene/qV_Registries.h"
#include "engine/script/qV_Module.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    {
        qV_Module module;
        module.path = "assets/fuzz";
        module.prefix = "f_";
        (void)ParseModuleXml(module, reinterpret_cast<const char*>(data), size);
        SetModuleCode(module, std::string(reinterpret_cast<const char*>(data), size));
    }
    // Names are never erased from the registry; keep the process small
    // across millions of inputs.
    std::erase_if(ObjectRegistry(), [](const auto& entry) { return entry.second == nullptr; });
    return 0;
}
