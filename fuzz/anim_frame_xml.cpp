// Frame animation documents: parsing, then a run of every function on a
// detached implementation (no owner scene, no textures).
#include "engine/anim/qV_AnimImpl_Frame.h"
#include "engine/anim/qV_Animation.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzQuiet.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
    auto res = std::make_shared<qV_AnimImpl_Frame::qV_FrameAnimRes>();
    if (!qV_ParseFrameAnimXml(doc, *res)) return 0;
    qV_Animation owner;
    owner.res = "assets/fuzz/anim";
    qV_AnimImpl_Frame impl(&owner);
    impl.SetResource(res);
    for (const auto& function : res->functions) {
        impl.Play(function.name, nullptr);
        for (int i = 0; i < 8; ++i)
            impl.Update(0.03f);
        impl.Stop();
    }
    return 0;
}
