/*
 * Walks a scene tree depth first and adds every live object, and each kind's own counts, to the
 * census.
 */
#include "engine/scene/qV_SceneCensus.h"

#include "engine/scene/qV_Object.h"

#include <cstdio>

namespace {

void Count(const qV_Object& object, bool shown, qV_SceneCensus& census) {
    ++census.objects;
    // Shown needs the object and every ancestor visible, with each ancestor drawing its children;
    // a visible child of a hidden parent is counted but not shown.
    shown = shown && object.visible;
    if (shown) ++census.shown;
    if (!object.animations.empty()) {
        ++census.animated;
        census.propertyAnimations += static_cast<int>(object.animations.size());
    }
    // Each kind adds its own figures, such as playing media or particles.
    object.AddToCensus(census);
    const bool childrenShown = shown && object.drawChildren;
    for (const qV_Object* child : object.Children())
        if (child && !child->IsDestroyed()) Count(*child, childrenShown, census);
}

} // namespace

void qV_TakeCensus(const qV_Object& root, qV_SceneCensus& census) {
    Count(root, true, census);
}

std::string qV_DescribeCensus(const qV_SceneCensus& c) {
    // snprintf cuts any longer line to fit the buffer.
    char line[256];
    std::snprintf(line, sizeof line,
                  "scene: %d objects, %d shown, %d animated (%d property animations), %d playing, "
                  "%d particle systems, %d particles",
                  c.objects, c.shown, c.animated, c.propertyAnimations, c.playing, c.particleSystems,
                  c.particles);
    return line;
}
