// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/scene/qV_Object.h"
