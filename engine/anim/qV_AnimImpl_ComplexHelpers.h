#pragma once

// Small helpers shared by the complex animation's playback, drawing and
// property files.

#include "engine/anim/qV_ComplexAnimRecords.h"
#include "engine/math/qV_Matrix.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <algorithm>
#include <cstdint>

namespace qv_complex {

// Whether the object takes channel a or b from its parent.
inline bool HasDepend(const SAnimObject& s, int32_t a, int32_t b) {
    return std::any_of(s.dependParams.begin(), s.dependParams.end(),
                       [&](const SDependendParam& d) { return d.channel == a || d.channel == b; });
}

// Whether a nested system starts new particles where its object is now
// while those already born stay: a particle-free object's, unless the
// system keeps its particles in the world by itself.
inline bool FollowsObject(const SAnimObject& s, const qV_PartSysImpl_Rnd& system) {
    return s.particleFree && !system.free;
}

// Where such a system starts new particles, in the animation's space: the
// object's position (world transform m), except along an axis whose
// position the dependent parameters name, where the whole system moves
// with the object instead.
inline void FollowedOrigin(const SAnimObject& s, const qV_Matrix& m, float& x, float& y) {
    x = HasDepend(s, Channel_PosX, Channel_PosX) ? 0 : m.m[3][0];
    y = HasDepend(s, Channel_PosY, Channel_PosY) ? 0 : m.m[3][1];
}

} // namespace qv_complex
