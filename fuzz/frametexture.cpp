// Parsing of "frametexture" atlas documents, then frame lookups on the result
// (no pages: those would need a device).
#include "engine/core/Log.h"
#include "engine/render/qV_FrameTexture.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    std::vector<SFrameDesc> descs;
    if (!ParseFrameTextureXml(reinterpret_cast<const char*>(data), size, descs)) return 0;
    qV_FrameTexture atlas;
    atlas.BuildFrames(descs, "assets/fuzz");
    for (const auto& d : descs) {
        (void)atlas.GetFrameRect(d.alias);
        (void)atlas.GetUVRect(d.alias);
        (void)atlas.GetDeviceTexture(d.alias);
    }
    return 0;
}
