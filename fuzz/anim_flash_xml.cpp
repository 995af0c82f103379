// Flash-style animation documents: parsing, then playback of every frame
// with a child attached to every picture (no textures).
#include "engine/anim/qV_AnimImpl_Flash.h"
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
    qV_Animation owner;
    owner.res = "assets/fuzz/anim";
    // The child is attached before the implementation exists and detached only after its scope has
    // closed.
    qV_Object child("rider");
    owner.AttachChild(&child);
    {
        qV_AnimImpl_Flash impl(&owner);
        impl.LoadXml(doc);
        for (const SFlashObject& object : impl.Data().objects)
            impl.AttachChildToObj("rider", object.id);
        impl.Play("", nullptr);
        // Twice the frame count plus two, capped at 64: 10 frames give 22 updates and 40 frames
        // give 64.
        const size_t steps = std::min<size_t>(impl.Data().frames.size() * 2 + 2, 64);
        for (size_t i = 0; i < steps; ++i)
            impl.Update(0.05f);
    }
    owner.DetachChild(&child, false);
    return 0;
}
