// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/anim/qV_Animation.h"
#include "engine/facade/Quovix.h"
